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
//  - the search index's candidates, each checked and the best kept: quick when few products hold
//    the text, or when the many that do come late in the list (a brand's name, which starts all
//    its products' names). It must read every candidate before it knows the page.
// So a text costs about twice what the better of the two costs for it. While the index is being
// built the list order answers alone.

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
