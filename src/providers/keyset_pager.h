#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/detach.h"
#include "platform/notifier.h"
#include "utils/api_error.h"

// How a notifier of a long list reads on: the next keyset page after the last row shown, one at
// a time, appended to the rows shown. The rows shown are replaced from the top now and then (a
// write re-reads the watched window, a new search or filter reads its first page, the account
// changes); a page that was being read for the rows they replaced is dropped when it arrives.
//
//   void OrdersNotifier::loadMore() {
//     pager_.appendNext(this, &OrdersNotifier::setState, &OrdersState::orders, &OrderPage::orders,
//                       [this](const Order& last) { return repository_.orderPage(pageKey(last), kPageSize); },
//                       [this](OrdersState& next, const OrderPage&) { /* grow the watched window */ },
//                       QStringLiteral("orders page"));
//   }
//   void OrdersNotifier::onWindow() { pager_.rowsReplaced(); ... }
//
// The pager is a member of its owner (a QObject): every callback runs on the UI thread, only
// while the owner is alive, and only for the rows the page was read after.
class KeysetPager {
 public:
  // Whether a page is being read.
  bool isReading() const { return reading_; }

  // The rows shown were read again from the top: a page under way is dropped when it arrives.
  // Answers a mark that `isLatestRows` compares against.
  quint64 rowsReplaced() { return ++rows_; }
  bool isLatestRows(quint64 mark) const { return mark == rows_; }

  // Everything starts again (another account, the owner disposed): a page under way is dropped
  // and the next one may start at once.
  void reset() {
    ++rows_;
    ++epoch_;
    reading_ = false;
  }

  // The window a watch reads again after a write, once `shown` rows are shown: all of them, a
  // page at least.
  static int windowFor(qsizetype shown, int pageSize) { return int(std::max<qsizetype>(shown, pageSize)); }

  // Starts `read` (the page after the last row shown) unless a page is being read. When it
  // answers for the rows it followed, `append` gets the page; when it fails, `failed` gets the
  // failure, or the failure goes to the log under `where` when `failed` is empty.
  template <class Page>
  void readNext(QObject* owner, const std::function<QCoro::Task<Page>()>& read, std::function<void(Page)> append,
                std::function<void(std::exception_ptr)> failed, const QString& where) {
    if (reading_) return;
    reading_ = true;
    auto reading = read();
    detach(follow<Page>(QPointer<QObject>(owner), this, std::move(reading), std::move(append), std::move(failed)),
           where);
  }

  // The next page of a list notifier `owner`, as its `loadMore` reads it: nothing when the state
  // has no more or shows no row; else `read` gets the last row shown and reads the page after it.
  // The page's rows (`pageRows`) are appended to the state's (`rows`), its `hasMore` taken, the rest
  // of the state kept (an error shown stays); `adopt` may take more from the page into that state
  // (grow the watched window to the rows now shown, merge totals) before `publish` (the owner's
  // own `setState`) publishes it. A failure becomes the state's `errorMessage` when it has one,
  // and goes to the log under `where` otherwise.
  template <class State, class Page, class Row>
  void appendNext(StateNotifier<State>* owner, void (StateNotifier<State>::*publish)(State),
                  QList<Row> State::*rows, QList<Row> Page::*pageRows,
                  std::type_identity_t<std::function<QCoro::Task<Page>(const Row&)>> read,
                  std::type_identity_t<std::function<void(State&, const Page&)>> adopt, const QString& where) {
    const State& now = owner->state();
    if (!now.hasMore || (now.*rows).isEmpty()) return;
    readNext<Page>(
        owner, [owner, rows, read = std::move(read)] { return read((owner->state().*rows).constLast()); },
        [owner, publish, rows, pageRows, adopt = std::move(adopt)](Page page) {
          State next = owner->state();
          (next.*rows).append(std::move(page.*pageRows));
          next.hasMore = page.hasMore;
          if (adopt) adopt(next, page);
          (owner->*publish)(std::move(next));
        },
        failureShownBy(owner, publish), where);
  }

 private:
  template <class State>
  static std::function<void(std::exception_ptr)> failureShownBy(StateNotifier<State>* owner,
                                                                void (StateNotifier<State>::*publish)(State)) {
    if constexpr (requires(State s) { s.errorMessage = QString(); }) {
      return [owner, publish](std::exception_ptr failure) {
        State next = owner->state();
        next.errorMessage = ApiError::message(failure);
        (owner->*publish)(std::move(next));
      };
    } else {
      return {};
    }
  }

  template <class Page>
  static QCoro::Task<> follow(QPointer<QObject> owner, KeysetPager* pager, QCoro::Task<Page> reading,
                              std::function<void(Page)> append, std::function<void(std::exception_ptr)> failed) {
    const quint64 epoch = pager->epoch_;
    const quint64 rows = pager->rows_;
    std::optional<Page> page;
    std::exception_ptr failure;
    try {
      page = co_await std::move(reading);
    } catch (...) {
      failure = std::current_exception();
    }
    // The pager lives as long as its owner.
    if (!owner || epoch != pager->epoch_) co_return;
    pager->reading_ = false;
    if (rows != pager->rows_) co_return;
    if (failure) {
      if (!failed) std::rethrow_exception(failure);
      failed(failure);
      co_return;
    }
    append(std::move(*page));
  }

  quint64 rows_ = 0;
  quint64 epoch_ = 0;
  bool reading_ = false;
};
