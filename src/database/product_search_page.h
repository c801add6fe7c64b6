#pragma once

// A page of the products a catalog search keeps: the first products in list order (name in byte
// order, ties by id) after a keyset, among the active products its filters keep, whose folded
// name or SKU holds the folded search text.
//
//   product_search::PageRequest request{.folded = text.toCaseFolded(), .filters = " AND \"category_id\" = ?",
//                                       .filterArgs = {categoryId}, .limit = 101};
//   std::vector<qint64> rowids = product_search::pageOfHolders(c, request);
//
// Two readers find the page, in turns on the worker, and the first one to know it answers:
//  - the list order itself, each product checked as it comes: quick when many products hold the
//    text and some come early in the list (one letter, a word most names share);
//  - the search index's candidates (the products written since it last took them in first, then
//    its own band after band), each checked and the best kept: it knows the page at the end of
//    the band its page ends in, however many products hold the text after it.
// So a text costs about twice what the better of the two costs for it. While the index is being
// built, or for one or two characters that start too many trigrams, the list order answers alone.

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "database/tables/table_support.h"
#include "platform/database_worker.h"

namespace product_search {

struct PageRequest {
  QString folded;  // the search text, folded by QString::toCaseFolded
  // Conditions over the columns of "local_products" (unqualified), each starting " AND ".
  std::string filters{};
  std::vector<SqlValue> filterArgs{};
  // The last product of the page before: its name and id.
  std::optional<std::pair<QString, QString>> after{};
  int limit = 0;
};

// The rowids of the request's products, in list order.
std::vector<qint64> pageOfHolders(DbJobContext& c, const PageRequest& request);
// How many products the request's filters and text keep, the page and the keyset aside.
int countHolders(DbJobContext& c, const PageRequest& request);

}  // namespace product_search
