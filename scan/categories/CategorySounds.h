// Sound events: events of the user's sound schemes ".Current", ".Default" and ".None" whose
// sound file is gone (entry type 37).
#pragma once

#include <string>

#include "scan/Category.h"

extern const std::wstring SoundAppsKeyPath;         // "AppEvents\Schemes\Apps" (HKCU)
extern const std::wstring SoundEventLabelsKeyPath;  // "AppEvents\EventLabels" (HKCU)
constexpr int kProblemTypeSound = 37;

class CSounds : public CCategory {
public:
    CSounds();
    ~CSounds() override;

    // One pass on every Windows: the per-user key has no second view.
    int Scan() override;
    int GetItemCount() override { return 1; }

    // Tests one event of one scheme (schemeKeyPath below HKEY_CURRENT_USER) and reports it
    // when its file is gone.
    static void CheckSoundEvent(CCategory* pCategory, const std::wstring& schemeKeyPath,
                                const std::wstring& eventName, const std::wstring& schemeLabel,
                                const std::wstring& appName);
    // The display name of an event from "AppEvents\EventLabels"; empty when there is none.
    static std::wstring GetEventLabel(const std::wstring& eventName);
};

