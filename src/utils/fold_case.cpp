#include "utils/fold_case.h"

#include <QByteArray>
#include <QString>

void foldCaseUtf8(std::string_view text, std::string& out) {
  out.resize(text.size());
  // Pure ASCII (most names and SKUs) folds byte by byte without a trip through UTF-16.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (static_cast<unsigned char>(ch) >= 0x80) {
      const QByteArray folded =
          QString::fromUtf8(text.data(), qsizetype(text.size())).toCaseFolded().toUtf8();
      out.assign(folded.constData(), std::size_t(folded.size()));
      return;
    }
    out[i] = (ch >= 'A' && ch <= 'Z') ? char(ch + ('a' - 'A')) : ch;
  }
}
