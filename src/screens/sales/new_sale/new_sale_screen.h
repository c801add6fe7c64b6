#pragma once

#include <QCoroTask>
#include <QList>
#include "screens/sales/new_sale/sale_draft.h"
#include "widgets/page.h"

class AppIcon;
class ChoiceChip;
class EnterPresses;
class FormSubmitButton;
class LineRow;
class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SearchableDropdownBase;
class SectionCard;
class SummaryRow;

// The point-of-sale screen: a cash or credit sale, an optional customer (required for credit),
// product and service lines, the payment method of a cash sale, the running total and the
// confirmation, which records the sale on the device and shows the success sheet. Two columns
// (7 to 4) on a desktop-wide window, one column otherwise.
class NewSaleScreen : public Page {
  Q_OBJECT
 public:
  explicit NewSaleScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~NewSaleScreen() override;

  const SaleDraft& draft() const { return draft_; }
  // The rows in cart order.
  const QList<LineRow*>& rows() const { return rows_; }
  bool isConfirming() const { return confirming_; }
  bool isWide() const { return wide_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Building
  QWidget* buildContent();
  QWidget* buildSaleType();
  QWidget* buildCustomer();
  QWidget* buildItems();
  QWidget* buildSummary();
  QWidget* buildPayment();
  QWidget* buildCreditNote();
  QWidget* buildNotes();
  void rebuildCustomerPicker();
  void rebuildConfirmButton();
  LineRow* makeRow(const LineItem& line, int position);

  // Showing
  void render();
  void syncRows();
  void renderCustomer();
  void arrange();
  void orderTabs();
  void relabel();

  // Changing the cart
  void setSaleType(const QString& type);
  void addProduct();
  void addService();
  void removeLine(quint64 key);
  void changed();
  void revealNewLine(QWidget* pressed);
  void keepTotalInSight();

  // Searches handed to the pickers
  QCoro::Task<QList<Product>> searchProducts(QString query);
  QCoro::Task<QList<Service>> searchServices(QString query);
  QCoro::Task<QList<Customer>> searchCustomers(QString query);

  // Confirmation
  void confirmSale();
  // Shows the first failing field checks; true when every sold line can be sold.
  bool checkFields();
  void resetForm();
  QCoro::Task<> showSaleSuccessSheet(double amount);
  QCoro::Task<> openQuickAddCustomer();
  bool mayAddCustomers() const;

  ProviderContainer& container_;
  SaleDraft draft_;
  int shownGeneration_ = -1;
  bool confirming_ = false;
  bool wide_ = false;
  bool arranged_ = false;

  EnterPresses* enterPresses_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QBoxLayout* columns_ = nullptr;
  QWidget* left_ = nullptr;
  QWidget* right_ = nullptr;

  SectionCard* saleTypeCard_ = nullptr;
  ChoiceChip* cashChip_ = nullptr;
  ChoiceChip* creditChip_ = nullptr;

  SectionCard* customerCard_ = nullptr;
  QVBoxLayout* customerPickerSlot_ = nullptr;
  SearchableDropdownBase* customerPicker_ = nullptr;
  AppIcon* customerIcon_ = nullptr;
  QPushButton* newCustomer_ = nullptr;
  QPushButton* walkIn_ = nullptr;

  SectionCard* itemsCard_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QList<LineRow*> rows_;
  QPushButton* addProduct_ = nullptr;
  QPushButton* addService_ = nullptr;

  SectionCard* summaryCard_ = nullptr;
  SummaryRow* subtotal_ = nullptr;
  SummaryRow* total_ = nullptr;

  SectionCard* paymentCard_ = nullptr;
  QList<ChoiceChip*> paymentChips_;
  QWidget* creditNote_ = nullptr;
  QLabel* creditNoteText_ = nullptr;
  SectionCard* notesCard_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
  QVBoxLayout* confirmSlot_ = nullptr;
  FormSubmitButton* confirm_ = nullptr;
};
