#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <utility>

// Reading a server's list a page at a time by offset ("skip"): which records of each page are
// new, and whether to ask for the next page. A record whose id came before (on an earlier page or
// earlier on the same one) is left out, so a list never holds one record twice. Paging ends at a
// page shorter than asked, or empty, and at a page that brings no id not met before: a server
// that answers every offset with the same page is asked once more, not without end.
//
//   ServerPages pages(ServiceService::pageSize);
//   while (pages.continues()) {
//     QList<Service> page = co_await service.getServices(pages.nextSkip());
//     fetched += pages.take(std::move(page));
//   }
class ServerPages {
 public:
  explicit ServerPages(int pageSize) : pageSize_(pageSize) {}

  // Whether another page is to be asked for.
  bool continues() const { return continues_; }
  // The offset of the next page: every record the server has given, repeats included, so a
  // server that moved a record onto the next page (a record added meanwhile) is read on from
  // where it left off.
  int nextSkip() const { return received_; }

  // The records of the page just read whose ids are new, in the page's order.
  template <class Record>
  QList<Record> take(QList<Record> page) {
    received_ += int(page.size());
    QList<Record> fresh;
    fresh.reserve(page.size());
    for (Record& record : page) {
      const qsizetype before = seen_.size();
      seen_.insert(record.id);
      if (seen_.size() != before) fresh.push_back(std::move(record));
    }
    continues_ = page.size() >= pageSize_ && !fresh.isEmpty();
    return fresh;
  }

 private:
  int pageSize_;
  int received_ = 0;
  bool continues_ = true;
  QSet<QString> seen_;
};
