// The user-defaults flag "setupShown": set when the setup window first closes, read at launch to
// choose the first window, forgotten by the uninstaller with the rest of the user defaults.
#pragma once

namespace quorvia {

class SetupFlag {
public:
    virtual ~SetupFlag() = default;
    virtual bool setupShown() = 0;
    virtual void markSetupShown() = 0;

    // No user defaults: setup counts as never shown, and marking it is forgotten.
    static SetupFlag& none();
};

inline SetupFlag& SetupFlag::none() {
    class None final : public SetupFlag {
        bool setupShown() override { return false; }
        void markSetupShown() override {}
    };
    static None none;
    return none;
}

}  // namespace quorvia
