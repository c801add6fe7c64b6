#pragma once

#include <QPointer>

#include <optional>

class QAbstractItemView;

// A search's rows are a list of their own: they show from their first, not where the list stood
// when the search was typed (scrolled to its end, the first results stood above the view and the
// product looked missing). The screen tells it of each search as it asks for it and of the rows
// each time it shows them; once the rows shown are no longer those the search was typed over and
// no read is out, the view goes to its top, once.
//
//   void search(const QString& text) { fromTop_.searching(state().rows.constData()); setSearchQuery(text); }
//   void render() { model->setRows(s.rows); fromTop_.shown(s.rows.constData(), s.isLoading); }
class SearchFromTop {
 public:
  explicit SearchFromTop(QAbstractItemView* view);

  // A search is asked for while `rows` are shown: a list's shared data, told apart by identity.
  // Keystrokes before the answer keep the rows of the first.
  void searching(const void* rows);
  // `rows` are shown now; `loading` while the search's read is still out.
  void shown(const void* rows, bool loading);

 private:
  QPointer<QAbstractItemView> view_;
  std::optional<const void*> before_;
};
