// The Run key entry over the registry core's reads and writes of the user's hive.
#include "platform/common/run_key_login_item.h"
#include "platform/user_registry.h"
#include "platform/windows/registry.h"

#include <QDir>

namespace {

// Each method keeps the converted key and value names in locals because RegistryValue is built
// from their c_str() pointers, which must stay valid through the call. Only the current user's
// hive is touched.
class WindowsUserRegistry : public UserRegistry {
public:
    std::optional<QString> readString(const QString& subKey, const QString& name) const override {
        const std::wstring key = subKey.toStdWString();
        const std::wstring value = name.toStdWString();
        const std::optional<std::wstring> text =
            wincore::readRegistryString(wincore::RegistryValue{HKEY_CURRENT_USER, key.c_str(), value.c_str()});
        if (!text)
            return std::nullopt;
        return QString::fromStdWString(*text);
    }
    bool writeString(const QString& subKey, const QString& name, const QString& text) override {
        const std::wstring key = subKey.toStdWString();
        const std::wstring value = name.toStdWString();
        // Only ERROR_SUCCESS counts as written. Any other code gives false.
        return wincore::writeRegistryString(wincore::RegistryValue{HKEY_CURRENT_USER, key.c_str(), value.c_str()},
                                            text.toStdWString()) == ERROR_SUCCESS;
    }
    bool removeValue(const QString& subKey, const QString& name) override {
        const std::wstring key = subKey.toStdWString();
        const std::wstring value = name.toStdWString();
        // Only ERROR_SUCCESS counts as removed.
        return wincore::removeRegistryValue(wincore::RegistryValue{HKEY_CURRENT_USER, key.c_str(), value.c_str()}) ==
               ERROR_SUCCESS;
    }
};

// Owns the registry that RunKeyLoginItem works on and forwards both calls to it.
class OwningRunKeyLoginItem : public LoginItem {
public:
    explicit OwningRunKeyLoginItem(const QString& programPath) : m_item(m_registry, programPath) {}
    bool isEnabled() const override { return m_item.isEnabled(); }
    bool setEnabled(bool on) override { return m_item.setEnabled(on); }

private:
    // Declared before m_item, so it is built before m_item receives it and destroyed after m_item.
    WindowsUserRegistry m_registry;
    RunKeyLoginItem m_item;
};

} // namespace

std::unique_ptr<LoginItem> makeSystemLoginItem(Environment&, FileSystem&, const QString& programPath) {
    // The path is given backslashes, so "C:/Apps/client.exe" becomes "C:\Apps\client.exe". The
    // environment and file system are not used.
    return std::make_unique<OwningRunKeyLoginItem>(QDir::toNativeSeparators(programPath));
}
