#pragma once

// Case folding as the searches fold texts: every script, not only ASCII as SQLite's lower() and
// LIKE do, so a search for "ÉLIMU" finds "élimu". The SQL function fold_case and the search's own
// checks in C++ fold through this one function, so both agree on every text.
//
//   std::string folded;
//   foldCaseUtf8(name, folded);   // folded holds the name's folded UTF-8

#include <string>
#include <string_view>

// Replaces `out` with the folded form of the UTF-8 text `text` (QString::toCaseFolded; pure ASCII
// folds byte by byte).
void foldCaseUtf8(std::string_view text, std::string& out);
