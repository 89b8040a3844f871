// Dictation as the user meets it: the model install dialog against a fake download site, the
// editor's microphone with no microphone present, the voice bar, a failed transcription, the
// transcript inserted into both views.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

#include "data/app_db.h"
#include "data/attachments_repo.h"
#include "data/library_storage.h"
#include "fakes/fake_model_server.h"
#include "main/microphone_recorder.h"
#include "screens/drawing_screen.h"
#include "screens/mermaid_builder_screen.h"
#include "screens/note_dictation.h"
#include "screens/note_editor_screen.h"
#include "services/voice_recorder.h"
#include "services/wav_writer.h"
#include "services/wav_pad.h"
#include "services/whisper.h"
#include "services/whisper_native_io.h"
#include "state/app_state.h"
#include "state/preferences.h"
#include "support/screen_window.h"
#include "support/temp_home.h"
#include "theme/material_theme.h"
#include "util/markdown_tree.h"
#include "widgets/markdown_source_edit.h"
#include "widgets/navigation_stack.h"
#include "widgets/snackbar.h"
#include "widgets/whisper_install_dialog.h"
#include "widgets/wysiwyg_editor.h"

using namespace quillon;

namespace {

// Builds a model file of the requested size. It starts with a fixed four-byte prefix, and each
// later byte at index i is i * 13 truncated to a char, so the content is the same on every run and
// not uniform.
QByteArray modelBytes(qsizetype size)
{
    QByteArray b("lmgg");
    b.resize(size);
    for (qsizetype i = 4; i < size; ++i)
        b[i] = char(i * 13);
    return b;
}

// The members are built in declaration order: dir first, then prefs inside it, then whisper using
// both. Destruction runs in reverse, so whisper and prefs go away before the directory is removed.
struct ModelHome {
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
    Whisper whisper{dir.filePath(QStringLiteral("whisper")), &prefs};
};

} // namespace

TEST(WhisperInstallDialogTest, FollowsTheDownloadAndClosesWithItsOutcome)
{
    test::FakeModelServer server;
    // The server holds a 600 KiB body but sends only the first 300 KiB and then stalls, so the
    // download stays in progress until it is cancelled. test::expectModel is given the same bytes.
    server.body = modelBytes(600 * 1024);
    server.sendOnly = 300 * 1024;
    server.stall = true;
    test::expectModel(server.body);
    ModelHome home;
    MaterialTheme theme{AppState::kDefaultThemeSeed};

    // Before Download: the explanation only, every button usable.
    auto *dialog = new WhisperInstallDialog(home.whisper);
    dialog->show();
    EXPECT_FALSE(dialog->phaseLabel()->isVisible());
    EXPECT_FALSE(dialog->progressBar()->isVisible());
    EXPECT_FALSE(dialog->failureLabel()->isVisible());
    EXPECT_TRUE(dialog->downloadButton()->isEnabled());
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    EXPECT_EQ(dialog->downloadButton()->text(), QStringLiteral("Download"));

    // Downloading: the phase and the bar; only the cancel (which stops it) stays usable.
    int result = -1;
    QObject::connect(dialog, &QDialog::finished, [&result](int r) { result = r; });
    dialog->downloadButton()->click();
    // This waits until Whisper reports progress above zero, meaning some bytes have arrived and
    // the dialog has entered its downloading state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.whisper.progress() > 0; }, 5000));
    EXPECT_TRUE(dialog->phaseLabel()->isVisible());
    EXPECT_EQ(dialog->phaseLabel()->text(), QStringLiteral("Downloading the model…"));
    EXPECT_TRUE(dialog->progressBar()->isVisible());
    EXPECT_GT(dialog->progressBar()->value(), 0);
    EXPECT_FALSE(dialog->downloadButton()->isEnabled());
    EXPECT_FALSE(dialog->fileButton()->isEnabled());
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    // Cancelling mid-download closes the dialog as Rejected, leaves Whisper in the failed phase,
    // and leaves no files in its home directory.
    dialog->cancelButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result != -1; }, 5000));
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(home.whisper.phase(), WhisperPhase::failed);
    EXPECT_EQ(QDir(home.whisper.homeDir()).entryList(QDir::Files), QStringList());
    delete dialog;

    // The next dialog of the run shows why the last install failed; a whole download closes
    // it with true and the model is in place.
    server.stall = false;
    // With the stall off and sendOnly at -1, the server sends the whole body.
    server.sendOnly = -1;
    auto *again = new WhisperInstallDialog(home.whisper);
    again->show();
    EXPECT_TRUE(again->failureLabel()->isVisible());
    EXPECT_EQ(again->failureLabel()->text(), QStringLiteral("Could not install the transcriber"));
    // Both dialogs share the same Whisper object, so the new dialog shows the reason the cancelled
    // attempt left behind.
    EXPECT_EQ(again->failureText()->toPlainText(), QStringLiteral("download cancelled"));
    result = -1;
    QObject::connect(again, &QDialog::finished, [&result](int r) { result = r; });
    again->downloadButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result != -1; }, 5000));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(home.whisper.installed());
    delete again;
    // Installed: no dialog at all.
    EXPECT_TRUE(test::run(ensureWhisperInstalled(nullptr, home.whisper)));
}

TEST(WhisperInstallDialogTest, InstallsAModelFileTheUserHas)
{
    ModelHome home;
    // This is a model file the user already has, outside Whisper's home directory.
    const QString mine = home.dir.filePath(QStringLiteral("ggml-base.bin"));
    QFile f(mine);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(modelBytes(64 * 1024));
    f.close();
    WhisperInstallDialog dialog(home.whisper);
    int result = -1;
    QObject::connect(&dialog, &QDialog::finished, [&result](int r) { result = r; });
    // installFrom closes the dialog as Accepted, and the model path now points into Whisper's home
    // directory under the same file name.
    test::run(dialog.installFrom(mine));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(home.whisper.modelPath(), Whisper::join(home.whisper.homeDir(), QStringLiteral("ggml-base.bin")));
}

namespace {

// ScreenWindow supplies the state, the navigation stack and the temporary directory used below.
// SHELL is pointed at a nonexistent path before open() is called.
class DictationTest : public ::testing::Test, protected test::ScreenWindow {
protected:
    void SetUp() override
    {
        qputenv("SHELL", "/nonexistent/shell");
        open();
    }

    NoteEditorScreen *showEditor(const QString &text, bool sourceView)
    {
        // The note is created through the library. The editor then loads it by id, so the test
        // waits up to two seconds for note() to be set.
        const Note note = state.library().createNote(std::nullopt, text);
        auto *editor = new NoteEditorScreen(state, note.id, {}, {});
        stack->push(editor);
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor->note().has_value(); }, 2000));
        // If the editor opened in the view that was not asked for, switchView flips it. For
        // example, asking for the source view while the editor opens rendered makes renderedView()
        // true, which equals sourceView, so the view is switched.
        if (editor->renderedView() == sourceView)
            editor->switchView();
        return editor;
    }
    // Reads the body as stored by the library, so the checks see what was saved, not only what the
    // widget shows.
    QString fileText(NoteEditorScreen *editor) { return state.library().readBody(*editor->note()); }

    // A model the process's speech manager finds (any file of the model's name will do for
    // the paths that never reach the engine).
    void placeModel()
    {
        // Whisper::instance() is shared by the whole process, so a file placed here is still
        // present for the tests that run after this one.
        Whisper &w = Whisper::instance();
        QDir().mkpath(w.homeDir());
        QFile f(Whisper::join(w.homeDir(), QStringLiteral("ggml-test.bin")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("lmgg");
    }
};

} // namespace

TEST_F(DictationTest, TranscriptGoesToTheCursorInTheSourceViewAndToTheEndInTheRenderedView)
{
    NoteEditorScreen *source = showEditor(QStringLiteral("first line\nsecond line"), true);
    QTextCursor c = source->sourceField()->textCursor();
    // With the cursor at 6, inserting the 7 characters of "spoken " leaves the cursor at 13, just
    // after the inserted text.
    c.setPosition(6); // after "first "
    source->sourceField()->setTextCursor(c);
    source->insertTranscript(QStringLiteral("spoken "));
    EXPECT_EQ(fileText(source), QStringLiteral("first spoken line\nsecond line"));
    EXPECT_EQ(source->sourceField()->textCursor().position(), 13);
    // An empty transcript changes and saves nothing.
    source->insertTranscript(QString());
    EXPECT_EQ(source->sourceField()->toPlainText(), QStringLiteral("first spoken line\nsecond line"));

    NoteEditorScreen *rendered = showEditor(QStringLiteral("# Title\n\nA paragraph."), false);
    ASSERT_TRUE(rendered->renderedView());
    // In the rendered view the transcript goes at the end of the document, not at a cursor
    // position. It appears both in the saved file and in the document shown.
    rendered->insertTranscript(QStringLiteral("Dictated words."));
    const QString saved = fileText(rendered);
    EXPECT_TRUE(saved.startsWith(QStringLiteral("# Title\n\nA paragraph.\n"))) << saved.toStdString();
    EXPECT_TRUE(saved.endsWith(QStringLiteral("\nDictated words.\n"))) << saved.toStdString();
    EXPECT_TRUE(rendered->wysiwygDoc()->toPlainText().contains(QStringLiteral("Dictated words.")))
        << rendered->wysiwygDoc()->toPlainText().toStdString();
}

// What the rendered view appends is a block of its own: under a list, a quote or a table the
// line would otherwise be read back, previewed and exported as part of their last item or row.
TEST_F(DictationTest, WhatTheRenderedViewAppendsStandsApartFromTheLastBlock)
{
    // ownParagraph marks the cases in which the appended line must render as its own <p> and not
    // join the block before it.
    struct Case {
        const char *note;
        const char *saved; // the whole file after the append
        bool ownParagraph = true;
    };
    const Case cases[] = {
        {"- [ ] apples\n- [ ] oat milk", "- [ ] apples\n- [ ] oat milk\n\nDictated words.\n"},
        {"1. one\n2. two", "1. one\n2. two\n\nDictated words.\n"},
        {"> quoted", "> quoted\n\nDictated words.\n"},
        {"|a|b|\n|-|-|\n|1|2|", "|a|b|\n|-|-|\n|1|2|\n\nDictated words.\n"},
        // A paragraph keeps the line-by-line form: no blank line is added.
        {"A paragraph.", "A paragraph.\nDictated words.\n", false},
        // A list the note already ends with a blank line after gets no second one.
        {"* item\n\n", "* item\n\nDictated words.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.note);
        NoteEditorScreen *editor = showEditor(QString::fromUtf8(c.note), false);
        ASSERT_TRUE(editor->wysiwygDoc());
        editor->insertTranscript(QStringLiteral("Dictated words."));
        const QString saved = fileText(editor);
        EXPECT_EQ(saved, QString::fromUtf8(c.saved));
        if (c.ownParagraph) {
            // Rendering the saved text must end with the transcript as a separate paragraph, not
            // as part of the last list item, quote or table row.
            EXPECT_TRUE(GfmTree::toHtml(saved).endsWith("<p>Dictated words.</p>\n")) << GfmTree::toHtml(saved).toStdString();
        }
    }
}

TEST_F(DictationTest, AttachmentsDrawingsAndDiagramsGoToTheCursorOrTheEndAndAreSaved)
{
    // The name contains a space and a non-ASCII letter. The link target percent-encodes them, with
    // é written as its UTF-8 bytes %C3%A9, while the alt text keeps the name as it is.
    const QString picked = dir.path() + QStringLiteral("/my photo é.png");
    {
        QFile f(picked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG picture bytes");
    }
    const QString link = QStringLiteral("![my photo é.png](my%20photo%20%C3%A9.png)");

    // Source view: a line of its own at the cursor; the file copied beside the note, recorded.
    NoteEditorScreen *source = showEditor(QStringLiteral("first\nsecond"), true);
    EXPECT_TRUE(source->attachButton()->isEnabled());
    QTextCursor c = source->sourceField()->textCursor();
    // At position 5 the link is placed on a line of its own after "first", with a blank line
    // between it and "second".
    c.setPosition(5); // after "first"
    source->sourceField()->setTextCursor(c);
    test::run(source->attachPicked(picked));
    EXPECT_EQ(fileText(source), QStringLiteral("first\n") + link + QStringLiteral("\n\nsecond"));
    const QString noteDir = source->noteDir();
    QFile copy(noteDir + QStringLiteral("/my photo é.png"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("\x89PNG picture bytes"));
    auto rows = state.attachments().forNote(source->note()->id);
    ASSERT_EQ(rows.size(), size_t(1));
    EXPECT_EQ(rows[0].fileName, QStringLiteral("my photo é.png"));

    // The same name again never replaces the first file: the second copy takes name_1.
    test::run(source->attachPicked(picked));
    // The suffix _1 goes before the extension, and both the link and the attachment record use the
    // new name.
    EXPECT_TRUE(QFile::exists(noteDir + QStringLiteral("/my photo é_1.png")));
    EXPECT_TRUE(fileText(source).contains(QStringLiteral("![my photo é_1.png](my%20photo%20%C3%A9_1.png)")));
    EXPECT_EQ(state.attachments().forNote(source->note()->id).size(), size_t(2));

    // What cannot be copied is said, and nothing is linked.
    const QString before = fileText(source);
    // Attaching a file that does not exist shows the system error text in a snackbar and leaves
    // the body unchanged.
    test::run(source->attachPicked(dir.path() + QStringLiteral("/gone.png")));
    ASSERT_NE(Snackbar::current(source), nullptr);
    EXPECT_TRUE(Snackbar::current(source)->message().contains(QStringLiteral("No such file or directory")));
    EXPECT_EQ(fileText(source), before);

    // A diagram block goes in unchanged at the cursor.
    const QString block = QStringLiteral("\n```mermaid\nflowchart TD\n    A[Start] --> B[End]\n```\n");
    c = source->sourceField()->textCursor();
    c.setPosition(0);
    source->sourceField()->setTextCursor(c);
    // The block is inserted at position 0 exactly as given, including its leading newline.
    source->insertDiagramText(block);
    EXPECT_TRUE(fileText(source).startsWith(block)) << fileText(source).toStdString();

    // Rendered view: appended as the last line; a drawing is written as drawing_<ms>.svg.
    NoteEditorScreen *rendered = showEditor(QStringLiteral("# Title\n\nA paragraph."), false);
    ASSERT_TRUE(rendered->wysiwygDoc());
    const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"/>");
    // The drawing is saved beside the note as drawing_ followed by a 13-digit number and .svg. It
    // is recorded as an attachment and linked at the end of the body.
    test::run(rendered->addDrawing(svg));
    rows = state.attachments().forNote(rendered->note()->id);
    ASSERT_EQ(rows.size(), size_t(1));
    const QString drawing = rows[0].fileName;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^drawing_\\d{13}\\.svg$")).match(drawing).hasMatch()) << drawing.toStdString();
    QFile drawn(rendered->noteDir() + QLatin1Char('/') + drawing);
    ASSERT_TRUE(drawn.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(drawn.readAll()), svg);
    QString saved = fileText(rendered);
    EXPECT_TRUE(saved.startsWith(QStringLiteral("# Title\n\nA paragraph.\n"))) << saved.toStdString();
    EXPECT_TRUE(saved.endsWith(QStringLiteral("\n![") + drawing + QStringLiteral("](") + drawing + QStringLiteral(")\n")))
        << saved.toStdString();
    rendered->insertDiagramText(block);
    saved = fileText(rendered);
    EXPECT_TRUE(saved.contains(QStringLiteral("```mermaid\nflowchart TD\n    A[Start] --> B[End]\n```"))) << saved.toStdString();

    // The menu opens the drawing screen and the diagram builder over the editor.
    rendered->menuAction(QStringLiteral("draw"))->trigger();
    EXPECT_TRUE(qobject_cast<DrawingScreen *>(stack->top()));
    stack->pop();
    rendered->menuAction(QStringLiteral("diagram"))->trigger();
    EXPECT_TRUE(qobject_cast<MermaidBuilderScreen *>(stack->top()));
    stack->pop();

    // A locked note takes nothing from outside the keyboard.
    test::run(state.setNoteLocked(*rendered->note(), true));
    auto *locked = new NoteEditorScreen(state, rendered->note()->id, {}, {});
    stack->push(locked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return locked->note().has_value(); }, 2000));
    EXPECT_FALSE(locked->attachButton()->isEnabled());
    EXPECT_FALSE(locked->menuAction(QStringLiteral("draw"))->isEnabled());
    EXPECT_FALSE(locked->menuAction(QStringLiteral("diagram"))->isEnabled());
    const QString lockedText = fileText(locked);
    test::run(locked->attachPicked(picked));
    locked->insertDiagramText(block);
    EXPECT_EQ(fileText(locked), lockedText);
}

TEST_F(DictationTest, WithoutAMicrophoneTheEditorSaysSoAndStaysIdle)
{
    // With a model file in place, the failure seen here comes from the recorder and not from a
    // missing model.
    placeModel();
    // A sound server that is not there: no input device at all.
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    // The factory makes the recorder a real MicrophoneRecorder, which meets the sound server set
    // just above.
    VoiceRecorder::setPlatformRecorder([] { return std::make_unique<MicrophoneRecorder>(); });
    NoteEditorScreen *editor = showEditor(QStringLiteral("text"), true);
    NoteDictation *d = editor->dictation();
    ASSERT_TRUE(d->micButton()->isEnabled());
    EXPECT_EQ(d->micButton()->toolTip(), QStringLiteral("Dictate"));
    // dictate() returns after the failure has been handled: the recorder is back to idle, the
    // snackbar gives the reason, the voice bar stays hidden and the note is untouched.
    test::run(d->dictate());
    EXPECT_EQ(VoiceRecorder::instance().state(), VoiceState::idle);
    ASSERT_NE(Snackbar::current(editor), nullptr);
    EXPECT_EQ(Snackbar::current(editor)->message(), QStringLiteral("Could not record: no microphone found"));
    EXPECT_FALSE(d->voiceBar()->isVisible());
    EXPECT_EQ(fileText(editor), QStringLiteral("text"));
}

namespace {
// Writes a second of 16 kHz mono silence, so the recorder keeps the file.
struct SilentMicrophone : AudioRecorder {
    // start only remembers the path. stop then writes the silent WAV there and returns the path.
    QString path;
    QCoro::Task<bool> hasPermission() override { co_return true; }
    QCoro::Task<void> start(QString p, Settings) override
    {
        path = p;
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        WavWriter w;
        w.open(path, {});
        w.write(QByteArray(32000, '\0'));
        w.finish();
        co_return path;
    }
};
} // namespace

// Speech the engine's tool wrote, as if it came from the microphone.
struct RecordedSpeech : AudioRecorder {
    // stop first removes whatever is at the recorder's path and then copies the prepared speech
    // there. If the copy fails, it answers nullopt.
    QString source;
    QString path;
    QCoro::Task<bool> hasPermission() override { co_return true; }
    QCoro::Task<void> start(QString p, Settings) override
    {
        path = p;
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        QFile::remove(path);
        if (!QFile::copy(source, path))
            co_return std::nullopt;
        co_return path;
    }
};

// Runs the engine's make_model.py with the given arguments, waiting up to 120 seconds. A nonzero
// exit code fails the test and prints the tool's stderr.
void engineTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VOXBRIDGE_PYTHON), QStringList{QStringLiteral(VOXBRIDGE_TOOLS_DIR "/make_model.py")} + args);
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST_F(DictationTest, ADictationRunsThroughTheRealEngineIntoTheNote)
{
    // A tiny model of the real file format and speech-like audio, both written by the
    // engine's own tool; the application loads libvoxbridge.so as it does for users.
    Whisper &w = Whisper::instance();
    QDir().mkpath(w.homeDir());
    const QString model = Whisper::join(w.homeDir(), QStringLiteral("ggml-test.bin"));
    // The fixed seeds make the model and the audio the same on every run.
    engineTool({QStringLiteral("model"), model, QStringLiteral("--seed"), QStringLiteral("5")});
    const QString speech = dir.filePath(QStringLiteral("speech.wav"));
    engineTool({QStringLiteral("wav"), speech, QStringLiteral("--seconds"), QStringLiteral("4"), QStringLiteral("--seed"),
                QStringLiteral("2")});
    // Clearing the cached model before the direct transcription makes sure the file just written
    // is the one loaded, not a model cached by an earlier test.
    forgetCachedWhisperModel();
    // What the engine makes of the same padded audio, asked directly.
    const QString padded = *wavWithTrailingSilence(speech);
    const QString expected = test::run(transcribeWithLibrary(model, {}, padded));
    QFile::remove(padded);
    ASSERT_FALSE(expected.isEmpty()) << "the synthetic model says something for this audio";

    VoiceRecorder::setPlatformRecorder([speech] {
        auto r = std::make_unique<RecordedSpeech>();
        r->source = speech;
        return r;
    });
    NoteEditorScreen *editor = showEditor(QStringLiteral("kept text "), true);
    QTextCursor c = editor->sourceField()->textCursor();
    // The cursor is put at the end, so the transcript should follow "kept text " directly.
    c.movePosition(QTextCursor::End);
    editor->sourceField()->setTextCursor(c);
    NoteDictation *d = editor->dictation();
    test::run(d->dictate());
    ASSERT_EQ(VoiceRecorder::instance().state(), VoiceState::recording);
    const QString recording = VoiceRecorder::instance().path();
    test::run(d->stopAndTranscribe());
    EXPECT_EQ(Snackbar::current(editor), nullptr) << Snackbar::current(editor)->message().toStdString();
    // The saved body is the kept text followed by exactly what the engine produced when asked
    // directly.
    EXPECT_EQ(fileText(editor), QStringLiteral("kept text ") + expected);
    EXPECT_FALSE(QFile::exists(recording)) << "the audio goes once transcribed";
    EXPECT_FALSE(d->transcribing());
    EXPECT_TRUE(d->micButton()->isEnabled());

    // The cache is cleared and the model file removed again, so later tests in the process do not
    // pick up this model.
    forgetCachedWhisperModel();
    QFile::remove(model);
}

TEST_F(DictationTest, VoiceBarWhileRecordingAndAFailedTranscriptionLeavesTheNoteAlone)
{
    placeModel();
    VoiceRecorder::setPlatformRecorder([] { return std::make_unique<SilentMicrophone>(); });
    NoteEditorScreen *editor = showEditor(QStringLiteral("kept text"), true);
    NoteDictation *d = editor->dictation();
    test::run(d->dictate());
    ASSERT_EQ(VoiceRecorder::instance().state(), VoiceState::recording);
    EXPECT_TRUE(d->voiceBar()->isVisible());
    EXPECT_FALSE(d->micButton()->isEnabled());
    // The timer starts at zero minutes, so early in the recording it reads "0:0" followed by a
    // seconds digit.
    EXPECT_TRUE(d->voiceText()->text().startsWith(QStringLiteral("Recording · 0:0")));
    EXPECT_EQ(d->stopButton()->text(), QStringLiteral("Stop and transcribe"));
    const QString recording = VoiceRecorder::instance().path();

    // The engine cannot run this model: the message says why, the audio goes, the text stays.
    test::run(d->stopAndTranscribe());
    ASSERT_NE(Snackbar::current(editor), nullptr);
    EXPECT_TRUE(Snackbar::current(editor)->message().startsWith(QStringLiteral("Could not transcribe\n\n")))
        << Snackbar::current(editor)->message().toStdString();
    EXPECT_EQ(Snackbar::current(editor)->durationMs(), 8000) << "the engine's reason stays long enough to read";
    EXPECT_FALSE(QFile::exists(recording));
    EXPECT_FALSE(d->transcribing());
    EXPECT_FALSE(d->voiceBar()->isVisible());
    EXPECT_TRUE(d->micButton()->isEnabled());
    EXPECT_EQ(fileText(editor), QStringLiteral("kept text"));

    // Cancel: nothing inserted, the recording deleted.
    test::run(d->dictate());
    ASSERT_EQ(VoiceRecorder::instance().state(), VoiceState::recording);
    // The cancel click is handled asynchronously, so the test waits up to two seconds for the
    // recorder to return to idle before checking that the file is gone.
    d->cancelButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return VoiceRecorder::instance().state() == VoiceState::idle; }, 2000));
    EXPECT_FALSE(QFile::exists(VoiceRecorder::instance().path()));
    EXPECT_EQ(fileText(editor), QStringLiteral("kept text"));
}

namespace {

struct Look {
    const char *name;
    ColorScheme::Brightness brightness;
    QSize size;
};

// Each look pairs one brightness with one of the two supported window sizes, giving four
// combinations.
const Look kLooks[] = {
    {"light-1280x800", ColorScheme::Brightness::light, {1280, 800}},
    {"dark-1280x800", ColorScheme::Brightness::dark, {1280, 800}},
    {"light-800x700", ColorScheme::Brightness::light, {800, 700}},
    {"dark-800x700", ColorScheme::Brightness::dark, {800, 700}},
};

// Every look gets its own temporary library, state and theme. The database lives in a lib
// subdirectory of the temporary directory.
class DictationLookTest : public ::testing::TestWithParam<Look> {
protected:
    // Every visible child lies inside the widget; with QUILLON_SCREENSHOTS=<dir> it is saved.
    void snap(QWidget *w, const QString &what)
    {
        // The wait and the event processing let layout settle before geometry is read. Hidden
        // children and separate top-level windows are skipped, and every other child's rect is
        // mapped into the widget's coordinates.
        QTest::qWait(60);
        QApplication::processEvents();
        for (QWidget *child : w->findChildren<QWidget *>()) {
            if (!child->isVisibleTo(w) || child->isWindow())
                continue;
            const QRect r(child->mapTo(w, QPoint(0, 0)), child->size());
            EXPECT_TRUE(w->rect().contains(r)) << what.toStdString() << ": " << child->objectName().toStdString();
        }
        const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            w->grab().save(dir + QLatin1Char('/') + what + QLatin1Char('-') + QString::fromLatin1(GetParam().name) +
                           QStringLiteral(".png"));
        }
    }
    QTemporaryDir dir;
    AppDb db{dir.path() + QStringLiteral("/lib")};
    AppState state{db};
    MaterialTheme theme{AppState::kDefaultThemeSeed};
};

} // namespace

TEST_P(DictationLookTest, VoiceBarAndInstallDialog)
{
    qputenv("SHELL", "/nonexistent/shell");
    test::run(state.bootstrap());
    theme.setBrightness(GetParam().brightness);
    theme.finishAnimation();
    const Note note = state.library().createNote(
        std::nullopt, QStringLiteral("# Meeting notes\n\nThe words spoken into the microphone land here."));
    QWidget window;
    window.resize(GetParam().size);
    // The stack is built on a blank root widget and sized to the window, then the editor is pushed
    // over that root.
    auto *stack = new NavigationStack(new QWidget, &window);
    stack->resize(window.size());
    auto *editor = new NoteEditorScreen(state, note.id, {}, {});
    stack->push(editor);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->note().has_value(); }, 2000));
    snap(&window, QStringLiteral("editor-idle"));

    Whisper &w = Whisper::instance();
    QDir().mkpath(w.homeDir());
    QFile model(Whisper::join(w.homeDir(), QStringLiteral("ggml-look.bin")));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    model.write("lmgg");
    model.close();
    VoiceRecorder::setPlatformRecorder([] { return std::make_unique<SilentMicrophone>(); });
    test::run(editor->dictation()->dictate());
    ASSERT_EQ(VoiceRecorder::instance().state(), VoiceState::recording);
    snap(&window, QStringLiteral("editor-recording"));
    // The recording is cancelled so the recorder is idle again before the install dialog is shown.
    test::run(VoiceRecorder::instance().cancel());

    // The install dialog as it opens after a failed download.
    ModelHome home;
    test::FakeModelServer server;
    // A 404 makes install() fail, so the new dialog opens in its failed state, showing the failure
    // text.
    server.status = "404 Not Found";
    test::run(home.whisper.install());
    WhisperInstallDialog dialog(home.whisper);
    dialog.show();
    snap(&dialog, QStringLiteral("install-failed"));
    delete stack;
}

// gtest parameter names may contain only letters, digits and underscores, so each '-' in a look's
// name becomes '_'.
INSTANTIATE_TEST_SUITE_P(Looks, DictationLookTest, ::testing::ValuesIn(kLooks),
                         [](const auto &info) {
                             QString n = QString::fromLatin1(info.param.name);
                             return n.replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });
