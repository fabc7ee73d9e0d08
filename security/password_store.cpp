/*
 * Loads, saves and checks the single password kept in one per-user setting. load() reads and
 * classifies the stored value and fills verifier_, the variant every later isUserPassword() checks
 * against; until load() or save() runs it holds monostate and every check fails. New hashes come
 * from makeHash with fresh salt through the PasswordCrypto port and are written in the text form
 * from password_value. When nothing usable is stored, fallbackVerifier supplies a hash from the
 * fallback key or the built-in text, and usesFallback_ records that.
 */
#include "security/password_store.h"

#include <utility>

namespace fernshade {

PasswordStore::PasswordStore(UserSettingsPort& settings, PasswordCrypto& crypto, PasswordAlertPort& alert,
                             PasswordStoreLocation location)
    : settings_(settings), crypto_(crypto), alert_(alert), location_(std::move(location)) {}

PasswordLoad PasswordStore::load() {
    // Any status other than Found or Unreadable leaves the default Empty form, treated as nothing
    // stored.
    SettingRead read = settings_.getSetting(location_.application, location_.section, location_.key);
    StoredPassword stored;
    if (read.status == SettingStatus::Found) {
        stored = classifyStoredValue(read.value);
    } else if (read.status == SettingStatus::Unreadable) {
        stored.form = StoredForm::Corrupt;
    }

    switch (stored.form) {
        case StoredForm::Safe:
            verifier_ = std::move(stored.hash);
            usesFallback_ = false;
            return PasswordLoad::Stored;
        case StoredForm::Legacy:
            // The plain text is known only now: replace the old form at once.
            if (std::optional<PasswordHash> hash = makeHash(stored.legacyPlain)) {
                // The write's result is not checked: the new hash holds in memory either way, and
                // if the write failed the old form is still stored and is rewritten at the next
                // load.
                settings_.saveSetting(location_.application, location_.section, location_.key,
                                      formatPasswordValue(*hash));
                verifier_ = std::move(*hash);
            } else {
                // No hash could be made, so the decoded plain text itself becomes the verifier and
                // is compared directly.
                verifier_ = std::move(stored.legacyPlain);
            }
            usesFallback_ = false;
            return PasswordLoad::Legacy;
        case StoredForm::Empty:
            verifier_ = fallbackVerifier();
            usesFallback_ = true;
            return PasswordLoad::Missing;
        case StoredForm::Corrupt:
            break;
    }
    // Both an unreadable setting and a corrupt value reach this point.
    alert_.showMessage(std::string(kUnreadablePasswordMessage));
    verifier_ = fallbackVerifier();
    usesFallback_ = true;
    return PasswordLoad::Unreadable;
}

bool PasswordStore::save(const std::string& newPassword, OnWriteFailure onWriteFailure) {
    std::optional<PasswordHash> hash = makeHash(newPassword);
    if (!hash) return false;
    const bool stored =
        settings_.saveSetting(location_.application, location_.section, location_.key, formatPasswordValue(*hash));
    // With UseNewPassword a failed write still switches to the new hash below, yet returns false.
    if (!stored && onWriteFailure == OnWriteFailure::KeepOldPassword) return false;
    verifier_ = std::move(*hash);
    usesFallback_ = false;
    return stored;
}

bool PasswordStore::isUserPassword(const std::string& typed) {
    // A known text is compared directly; a length difference gives false at once.
    if (const auto* known = std::get_if<std::string>(&verifier_)) return constantTimeEquals(typed, *known);
    if (const auto* stored = std::get_if<PasswordHash>(&verifier_)) {
        // The stored salt, iteration count and hash length are reused, so a value made with a
        // different cost still verifies; a failed derivation is a wrong password.
        std::optional<std::vector<std::uint8_t>> derived =
            crypto_.deriveKey(typed, stored->salt, stored->iterations, stored->hash.size());
        return derived && constantTimeEquals(*derived, stored->hash);
    }
    // Reached only while verifier_ still holds monostate.
    return false;
}

std::optional<PasswordHash> PasswordStore::makeHash(std::string_view password) {
    std::optional<std::vector<std::uint8_t>> salt = crypto_.randomBytes(kPasswordSaltBytes);
    // The size checks reject a provider that returns fewer bytes than asked for.
    if (!salt || salt->size() != kPasswordSaltBytes) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> hash =
        crypto_.deriveKey(password, *salt, kPasswordIterations, kPasswordHashBytes);
    if (!hash || hash->size() != kPasswordHashBytes) return std::nullopt;
    return PasswordHash{kPasswordIterations, std::move(*salt), std::move(*hash)};
}

PasswordStore::Verifier PasswordStore::fallbackVerifier() {
    // Only the safe form counts here: a missing or damaged fallback value leaves
    // the built-in password, so a start never ends without any password at all.
    SettingRead read = settings_.getSetting(location_.application, location_.section, location_.fallbackKey);
    if (read.status == SettingStatus::Found) {
        if (std::optional<PasswordHash> hash = parsePasswordValue(read.value)) return std::move(*hash);
    }
    // Reached when the fallback key is absent or its value does not parse.
    return std::string(kBuiltInFallbackPassword);
}

}  // namespace fernshade
