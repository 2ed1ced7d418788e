#pragma once

class ModelCatalog;
class ProviderRunner;

namespace platform {
class Clipboard;
}

namespace settings {

/// What the settings tabs borrow from the running application: the provider runner for test runs and the
/// shared model catalogue for the model pickers, the clipboard for the script prompt. Any may be absent
/// (tests of the bare window).
struct SettingsServices {
    const ProviderRunner *runner = nullptr;
    ModelCatalog *catalog = nullptr;
    platform::Clipboard *clipboard = nullptr;
};

} // namespace settings
