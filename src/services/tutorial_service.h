#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "platform/server_call.h"
#include "platform/provider_container.h"
#include "services/api_client.h"

// One how-to video as the server lists it. `category` names the main tab it belongs to
// ("home", "sales", "inventory", "expenses", "more") or "general" for every tab.
struct TutorialVideo {
  QString title;
  QString description;
  QString videoUrl;
  QString category = QStringLiteral("general");
  std::optional<QString> durationLabel;  // shown as the server writes it

  // Lenient: never throws. Any present, non-null value is taken in its text form; of the key
  // pairs ("video_url"/"videoUrl", "duration_label"/"durationLabel") the second is read only
  // when the first is absent or null.
  static TutorialVideo fromJson(const QJsonObject& json);

  bool operator==(const TutorialVideo&) const = default;
};

// The how-to video list ("/tutorial-videos", a plain JSON array).
class TutorialService {
 public:
  explicit TutorialService(ApiClient& client) : client_(client) {}

  // The array's objects in the server's order (other elements skipped); any other body gives
  // an empty list. A failed request throws the client's ApiException.
  ServerCall<QList<TutorialVideo>> fetchVideos();

 private:
  ApiClient& client_;
};

inline const Provider<TutorialService> tutorialServiceProvider{
    "tutorialServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<TutorialService>(c.read(apiClientProvider)); }};
