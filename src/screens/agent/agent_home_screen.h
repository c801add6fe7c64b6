#pragma once

#include <QCoroTask>

#include "widgets/page.h"

class QLabel;
class QPushButton;

// The agent's home ("/agent"): a greeting with the signed-in agent's name, the two actions of the
// workspace (register a business for its owner, reset an owner's password) and sign-out.
class AgentHomeScreen : public Page {
  Q_OBJECT
 public:
  explicit AgentHomeScreen(ProviderContainer& container, QWidget* parent = nullptr);

 private:
  QCoro::Task<> signOut();
  void showName();

  QPushButton* signOut_;
  QLabel* greeting_;
  QLabel* badge_;
  QLabel* intro_;
};
