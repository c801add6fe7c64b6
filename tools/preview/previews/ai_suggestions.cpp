// Pictures of the AI suggestions sheet over a blank page: the category step of product
// suggestions, chips with two selected, the rate-limited and the empty answers, and the add run
// under way. A local fake server feeds the real loading code.
#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QPalette>

#include <functional>

#include "local_world.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "preview_registry.h"
#include "screens/catalog/ai_suggest_sheet.h"
#include "support/fake_server.h"
#include "support/scripted_session.h"
#include "support/test_env.h"
#include "theme/theme_controller.h"

namespace {

// Built on first use and shared by every preview in this file; each preview scripts its routes on
// it before the sheet is opened.
FakeServer& server() {
  static FakeServer instance;
  return instance;
}

const QString suggestPath = QStringLiteral("/api/v1/onboarding/ai/suggest");

// Unit and price hint are JSON null, so a suggestion carries only its English and Swahili names.
QJsonObject suggestion(const char* en, const char* sw) {
  return QJsonObject{{"name_en", QString::fromUtf8(en)}, {"name_sw", QString::fromUtf8(sw)}, {"unit", QJsonValue()},
                     {"price_hint", QJsonValue()}};
}

// The reply body of the suggest call: AI enabled, not cached, and error_code null unless one is
// given, as "rate_limited" below.
QJsonObject answer(const QJsonArray& suggestions, const QJsonValue& errorCode = QJsonValue()) {
  return QJsonObject{{"suggestions", suggestions}, {"ai_enabled", true}, {"cached", false}, {"error_code", errorCode}};
}

const QJsonArray categorySuggestions{suggestion("Groceries", "Vyakula"), suggestion("Drinks", "Vinywaji"),
                                     suggestion("Cleaning & Soap", "Usafi na Sabuni"),
                                     suggestion("Snacks", "Vitafunio"), suggestion("Toiletries", "Vifaa vya choo"),
                                     suggestion("Household goods", "Vifaa vya nyumbani")};

// A blank page that opens the sheet of `type`, waits until `ready` holds of it, and lets `then`
// act on it before the picture is taken.
QWidget* sheetOver(const PreviewContext& preview, const QString& type, const std::function<bool(AiSuggestSheet*)>& ready,
                   const std::function<void(AiSuggestSheet*)>& then = {}) {
  // Static, so the database file outlives the call and each preview in the run opens the same
  // path.
  static TempDir dir;
  ProviderContainer& c = *preview.container;
  useLocalFileAndServer(c, dir.file(QStringLiteral("zorvek.db")), server());
  installScriptedSession(c).publish(scripted_session::owner());

  auto* page = new QWidget;
  // Filled with the app's background colour so the picture shows that colour around the sheet.
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, appBackground(page));
  page->setPalette(pal);
  // The sheet takes a share of the window's height: the picture is as tall as a window.
  page->setMinimumHeight(preview.height > 0 ? preview.height : 800);
  page->resize(preview.width, page->minimumHeight());
  page->show();
  // The result of open goes to detach rather than being awaited here; the sheet is then looked up
  // as a child of the page.
  detach(AiSuggestSheet::open(page, c, type), QStringLiteral("preview AI sheet"));
  AiSuggestSheet* sheet = nullptr;
  // Polls up to 5 s for the sheet to exist and satisfy ready; on timeout with a sheet present,
  // then still runs on it, and with none it is skipped.
  waitUntil(
      [&] {
        sheet = page->findChild<AiSuggestSheet*>();
        return sheet && ready(sheet);
      },
      std::chrono::seconds(5));
  if (sheet && then) then(sheet);
  // A condition that never holds makes this wait the whole 50 ms, giving what then did time to
  // take effect.
  waitUntil([] { return false; }, std::chrono::milliseconds(50));
  page->hide();
  // Clearing the explicit show/hide flag after hide lets the page appear again when it or a new
  // parent is shown for the picture.
  page->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
  return page;
}

// Settled means neither the suggestions nor the categories are loading.
bool settled(AiSuggestSheet* sheet) { return !sheet->state().loading && !sheet->state().loadingCategories; }

// Clicks the chips named with index 2 and then 0; a name not found is skipped without error.
void selectTwo(AiSuggestSheet* sheet) {
  for (const char* name : {"aiSuggestionChip_2", "aiSuggestionChip_0"})
    if (auto* chip = sheet->findChild<QAbstractButton*>(QString::fromUtf8(name))) chip->click();
}

}  // namespace

// The type "products" is ready once the sheet holds categories, fed by the three scripted below.
ZORVEK_PREVIEW("ai-suggest-category-step") {
  const QJsonArray categories{QJsonObject{{"id", "cat-food"}, {"name", "Food & Groceries"}, {"tenant_id", "t-1"}},
                              QJsonObject{{"id", "cat-drinks"}, {"name", "Drinks"}, {"tenant_id", "t-1"}},
                              QJsonObject{{"id", "cat-home"}, {"name", "Household"}, {"tenant_id", "t-1"}}};
  server().onJson("GET", "/api/v1/inventory/categories", 200, QJsonObject{{"items", categories}, {"total", 3}});
  return sheetOver(preview, QStringLiteral("products"), [](AiSuggestSheet* s) { return !s->state().categories.isEmpty(); });
}

ZORVEK_PREVIEW("ai-suggest-chips") {
  server().onJson("POST", suggestPath, 200, answer(categorySuggestions));
  return sheetOver(
      preview, QStringLiteral("product_categories"),
      [](AiSuggestSheet* s) { return settled(s) && !s->state().suggestions.isEmpty(); }, selectTwo);
}

ZORVEK_PREVIEW("ai-suggest-rate-limited") {
  // An empty list with error_code "rate_limited"; ready waits for the sheet to record the code.
  server().onJson("POST", suggestPath, 200, answer({}, QStringLiteral("rate_limited")));
  return sheetOver(preview, QStringLiteral("expense_categories"),
                   [](AiSuggestSheet* s) { return settled(s) && s->state().errorCode.has_value(); });
}

ZORVEK_PREVIEW("ai-suggest-empty") {
  server().onJson("POST", suggestPath, 200, answer({}));
  // Ready also requires no error code, so this differs from the rate-limited answer only in that
  // field.
  return sheetOver(preview, QStringLiteral("product_categories"), [](AiSuggestSheet* s) {
    return settled(s) && s->state().suggestions.isEmpty() && !s->state().errorCode;
  });
}

ZORVEK_PREVIEW("ai-suggest-adding") {
  server().onJson("POST", suggestPath, 200, answer(categorySuggestions));
  // Category creation is scripted with hang set, while the callback waits up to 2 s for the sheet
  // to report adding after the add press.
  FakeResponse waiting = FakeResponse::json(201, QJsonObject{});
  waiting.hang = true;
  server().onResponse("POST", "/api/v1/inventory/categories", waiting);
  return sheetOver(
      preview, QStringLiteral("product_categories"),
      [](AiSuggestSheet* s) { return settled(s) && !s->state().suggestions.isEmpty(); },
      [](AiSuggestSheet* s) {
        selectTwo(s);
        if (auto* add = s->findChild<QAbstractButton*>(QStringLiteral("aiSuggestAdd"))) add->click();
        waitUntil([s] { return s->state().adding; }, std::chrono::seconds(2));
      });
}
