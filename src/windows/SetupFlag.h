// The user-defaults flag "setupShown": set when the setup window first closes, read at launch to
// choose the first window, forgotten by the uninstaller with the rest of the user defaults.
#pragma once

namespace quorvia {

class SetupFlag {
public:
    virtual ~SetupFlag() = default;
    virtual bool setupShown() = 0;
    virtual void markSetupShown() = 0;
};

}  // namespace quorvia
