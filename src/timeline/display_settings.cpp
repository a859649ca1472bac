#include "timeline/display_settings.h"

display_settings_record display_settings;

void display_settings_reset() {
    display_settings = display_settings_record{};
}
