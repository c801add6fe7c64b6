/*
 * Reads the tutorial-video list leniently. fetchVideos keeps only the object elements of an array
 * body, and fromJson takes each field's text form through textOf, falling back from the snake_case
 * key to its camelCase twin. A missing or null field leaves an empty text, "general" for the
 * category, or no duration label.
 */
#include "services/tutorial_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaType>
#include <QVariant>

namespace {

// The text form of a JSON value; none for an absent or null one.
std::optional<QString> textOf(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
      return std::nullopt;
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      const QVariant v = value.toVariant();
      // A number held as an integer comes back from toVariant as a non-double and is written as a
      // whole number: 42 gives "42".
      if (v.typeId() != QMetaType::Double) return QString::number(v.toLongLong());
      const double d = v.toDouble();
      QString text = QString::number(d, 'g', 17);
      // The shortest text that reads back as the same number, keeping a written fraction.
      for (int precision = 1; precision <= 17; ++precision) {
        // For 0.1 precision 1 already reads back equal and gives "0.1"; 0.1 + 0.2
        // (0.30000000000000004) needs all 17 digits.
        const QString candidate = QString::number(d, 'g', precision);
        if (candidate.toDouble() == d) {
          text = candidate;
          break;
        }
      }
      // A double with an integral value keeps a written fraction: 2.0 prints "2" at precision 1
      // and becomes "2.0"; "1e+20" already has an 'e' and is left as it is.
      if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
      return text;
    }
    case QJsonValue::Array:
      // Arrays and objects become compact JSON text, for example "[1,2]".
      return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
  }
  // Reached only for a type value outside the cases above.
  return std::nullopt;
}

std::optional<QString> firstText(const QJsonObject& json, const char* key, const char* fallbackKey = nullptr) {
  // The fallback key is read only when the first gives no text, that is, when it is absent or
  // null; an empty string under the first key wins.
  if (auto text = textOf(json.value(QLatin1String(key)))) return text;
  if (fallbackKey) return textOf(json.value(QLatin1String(fallbackKey)));
  return std::nullopt;
}

}  // namespace

TutorialVideo TutorialVideo::fromJson(const QJsonObject& json) {
  TutorialVideo video;
  video.title = firstText(json, "title").value_or(QString());
  video.description = firstText(json, "description").value_or(QString());
  video.videoUrl = firstText(json, "video_url", "videoUrl").value_or(QString());
  video.category = firstText(json, "category").value_or(QStringLiteral("general"));
  video.durationLabel = firstText(json, "duration_label", "durationLabel");
  return video;
}

ServerCall<QList<TutorialVideo>> TutorialService::fetchVideos() {
  // Only the client is touched across the wait; nothing of this object after it.
  ApiClient& client = client_;
  const ApiResponse response = co_await client.get(QStringLiteral("/tutorial-videos"));
  QList<TutorialVideo> videos;
  // A non-array body, null included, gives an empty list rather than a failure.
  if (!response.data.isArray()) co_return videos;
  for (const QJsonValue element : response.data.toArray()) {
    if (element.isObject()) videos << TutorialVideo::fromJson(element.toObject());
  }
  co_return videos;
}
