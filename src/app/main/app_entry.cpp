#include "main/app_entry.h"

#include <QDesktopServices>
#include <QMainWindow>

#include "l10n/app_localizations.h"
#include "main/microphone_recorder.h"
#include "main/quillon_app.h"
#include "services/whisper.h"
#include "state/app_state.h"
#include "util/detached.h"
#include "util/log.h"

namespace quillon {

AppState *startApp(QMainWindow &window)
{
    AppL10n::install();
    VoiceRecorder::setPlatformRecorder([] { return std::make_unique<MicrophoneRecorder>(); });
    // The speech model's look-up (the preferences, the login shell's search path) starts now,
    // in the background, so the first dictation finds an installed model without waiting.
    startDetached(Whisper::instance().warmUp(), log::task, "whisperWarmUp");
    auto *state = new AppState(AppDb::instance(), &window);
    state->setBrowserOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
    auto *app = new QuillonApp(*state, state->bootstrap(), &window);
    window.setCentralWidget(app);
    return state;
}

} // namespace quillon
