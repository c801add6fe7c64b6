#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "theme/app_colors.h"
#include "theme/app_semantic_colors.h"

// Turns a theme into the application's style sheet: the component looks (buttons, fields, cards,
// chips, tabs, menus...) plus text styles and tones selected by dynamic properties, so a widget
// follows a theme change without code of its own.
class StyleSheetBuilder {
 public:
  StyleSheetBuilder(AppColorScheme colors, QColor background, AppSemanticColors semantic);
  QString build() const;

 private:
  AppColorScheme c_;
  QColor background_;
  AppSemanticColors s_;
};

// Component variants selected with the "variant" property; QPushButton without one is the filled button.
namespace Variant {
inline constexpr char outlined[] = "outlined";
inline constexpr char text[] = "text";
inline constexpr char fab[] = "fab";
inline constexpr char chip[] = "chip";
inline constexpr char card[] = "card";
inline constexpr char divider[] = "divider";
inline constexpr char appBar[] = "appBar";
inline constexpr char sheet[] = "sheet";
inline constexpr char plain[] = "plain";  // a drop-down or field drawn without fill or line
// The start-up, intro and sign-in screens.
inline constexpr char prominent[] = "prominent";                // the large filled button of a form
inline constexpr char prominentCompact[] = "prominentCompact";  // the same, 48 px high
inline constexpr char link[] = "link";                          // a button drawn as a link
inline constexpr char segment[] = "segment";                    // one choice of a segmented toggle
inline constexpr char segmentSelected[] = "segmentSelected";    // the chosen one
inline constexpr char onImage[] = "onImage";                    // a translucent button over a photograph
inline constexpr char onImageText[] = "onImageText";            // a white text button over a photograph
inline constexpr char heroSubtitle[] = "heroSubtitle";          // the line under a headline over a photograph
inline constexpr char brandPill[] = "brandPill";                // the white pill behind the logo
inline constexpr char panel[] = "panel";                        // a large rounded surface
inline constexpr char outlinedBox[] = "outlinedBox";            // a rounded outline around other widgets
inline constexpr char appBarBack[] = "appBarBack";              // the back arrow of an app bar
inline constexpr char appBarFilled[] = "appBarFilled";          // a filled button that fits an app bar (40 px)
inline constexpr char dragHandle[] = "dragHandle";              // the grip at the top of a sheet
inline constexpr char halo[] = "halo";                          // a round tint behind an icon
inline constexpr char kicker[] = "kicker";                      // a small tinted caption
inline constexpr char menuWithIcons[] = "menuWithIcons";        // a menu whose entries lead with an icon
inline constexpr char aiSuggest[] = "aiSuggest";                // the small tinted "Suggest with AI" pill
inline constexpr char sheetAction[] = "sheetAction";            // a text action of a bottom sheet
inline constexpr char sheetActionDestructive[] = "sheetActionDestructive";  // the same, in the error colour
// A destructive sheet's pair: the destructive action filled in the error colour, the safe one
// outlined in neutral colours, so the two never look alike.
inline constexpr char sheetActionDanger[] = "sheetActionDanger";
inline constexpr char sheetActionSafe[] = "sheetActionSafe";
// Any other question's pair: the action filled in the primary colour beside the same safe one.
inline constexpr char sheetActionPrimary[] = "sheetActionPrimary";
inline constexpr char fieldButton[] = "fieldButton";      // a button that opens a picker, drawn as a field
inline constexpr char searchField[] = "searchField";      // the outlined query field of a search sheet
inline constexpr char searchResults[] = "searchResults";  // the result list of a search sheet
inline constexpr char cardList[] = "cardList";            // a list of cards on the page: no fill of its own
// Round buttons in a status colour.
inline constexpr char toneFilledPrimary[] = "toneFilledPrimary";
inline constexpr char toneFilledWarning[] = "toneFilledWarning";
inline constexpr char toneTextPrimary[] = "toneTextPrimary";
inline constexpr char toneTextError[] = "toneTextError";
}  // namespace Variant

// Picks a component variant for `w` (see Variant).
void setVariant(QWidget* w, const char* variant);
// Gives a label (or any widget drawing text) one of the typography's fifteen styles by name.
void setTextStyle(QWidget* w, const char* styleName);
// Colours the text of a label with a role: "muted", "primary", "error", "success", "warning", "info";
// "onWarningContainer" on a warning fill, "onPrimary" on a primary fill; over a photograph "onImage", "onImageFaint", and "ink" on
// the white brand pill.
void setTextTone(QWidget* w, const char* tone);
// Marks a field as holding an invalid value (error outline).
void setFieldError(QWidget* w, bool error);
// Keeps the room at the start of a line field or a field button for an icon in the fields' icon
// column (FieldMetrics), so its text starts in their value column; addFieldLeadingIcon sets it.
void setLeadingIconRoom(QWidget* w, bool room);
