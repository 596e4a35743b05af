#include "controller/home_controller.h"

HomeController::HomeController(ApiClient& api, PreferenceStore& preferences, Clock& clock, DeviceInfo& device,
                               QObject* parent)
    : QObject(parent), m_api(api), m_preferences(preferences), m_clock(clock), m_device(device) {}

HomeController::~HomeController() = default;
