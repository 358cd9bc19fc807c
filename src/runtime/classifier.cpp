#include "runtime/classifier.h"

namespace velmora {

json::Value classify_dalvory_grid(const json::Value& payload)
{
    constexpr std::string_view CONTRACT = "qz.vision.dalvory-grid.v1";
    if (payload["contractVersion"].as_string() != CONTRACT)
        return json::Object{{"ok", false}, {"error", "INVALID_NATIVE_CLASSIFIER_REQUEST"}};

    const json::Object engine{
        {"name", "Velmora Native Classifier Foundation"},
        {"version", "0.1.0-foundation"},
        {"modelSha256", nullptr},
    };
    return json::Object{
        {"contractVersion", CONTRACT},
        {"requestId", payload["requestId"]},
        {"ok", false},
        {"error", "NATIVE_0_36_MODEL_NOT_INSTALLED"},
        {"engine", engine},
    };
}

} // namespace velmora
