#pragma once
// Inserting drawings into a running CAD and loading the add-on into it, for
// the main window: the double-click insertion into the automation CAD, the
// insertion items that type a command into the target CAD, the load item,
// the target CAD and the insertion settings with their dialog.
//
// Every piece of CAD work runs as a job on the event loop (calls answered
// asynchronously, waits on timers): the window stays usable meanwhile. Each
// kind of work (insertion, command, load) runs one request at a time
// (cad::CadRequest): a new request drops the one under way and answers of a
// dropped request are stale. A request ends with one cad::CadOutcome, told
// through finished(); its text goes to the status line (insertion) or into
// a message (command, load). The window only wires its controls to this
// controller and shows its captions.
#include "app/windowprompt.h"
#include "cad/cadrequest.h"
#include "cad/insertionsettings.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

class InsertionSettingsDialog;
class QWidget;

class CadInsertion : public QObject {
    Q_OBJECT
public:
    // The insertion items: the "-INSERT" command, or a call of function 1 or 2.
    enum class CommandItem { Insert = 2, Function1 = 3, Function2 = 4 };
    // The kinds of CAD work, each one request at a time.
    enum class Work { Insertion, Command, Load };

    // window: the parent of the messages shown; it also owns the controller.
    explicit CadInsertion(QWidget* window);
    ~CadInsertion() override;

    cad::InsertionSettings& settings() { return m_settings; }
    const cad::InsertionSettings& settings() const { return m_settings; }

    // The caption of the target CAD item: "ターゲットCAD" until a target is
    // chosen, then "ターゲット = " and the CAD's name.
    const QString& targetCaption() const { return m_targetCaption; }

    InsertionSettingsDialog* settingsDialog() const { return m_dialog.get(); }

    // True while CAD work runs.
    bool busy() const;

    // How long a host of the native insertion is given to answer
    // (cad::kNativeInsertTimeoutMs unless set); for insertions started later.
    void setHostAnswerLimit(int ms) { m_hostAnswerLimitMs = ms; }

    // The double-click: inserts the drawing into the automation CAD for the
    // user to place; without one, hands it to the first host that offers the
    // native insertion and waits for its answer, which the status line then
    // tells (placed, cancelled, failed with the host's reason). Nothing
    // happens without a drawing file; a status text when no CAD takes it. A
    // newer insertion drops an older one that is still under way, except a
    // drawing already handed to a native host: the host holds its placement
    // (and answers the newer one busy), and its answer is still told.
    void insert(const QString& drawingPath);

    // An insertion item: types the "-INSERT" command or the LISP call into
    // the target CAD. Nothing without a target or a drawing file; a message
    // when the path cannot go into the command, the command is too long, or
    // the target CAD has no usable window.
    void insertByCommand(CommandItem item, const QString& drawingPath);

    // Chooses the target CAD of the insertion items by its name ("AutoCAD",
    // "BricsCAD", "IJCAD").
    void chooseTarget(const QString& cadName);

    // Loads the add-on file (lspName) into the automation CAD; a message when
    // it is not a file or its path cannot be typed.
    void loadAddOn();

    // Shows the settings dialog over the settings (does not wait for it).
    void editSettings();

    // Ends every CAD work at once: nothing more is sent (the window goes).
    void abandon();

signals:
    void targetCaptionChanged(const QString& caption);
    // The load item's caption after the settings were confirmed.
    void loadCaptionChanged(const QString& caption);
    void settingsDialogClosed();
    // The last CAD work ended.
    void idle();
    // A request ended (or was refused before it began), once per request.
    void finished(CadInsertion::Work work, const cad::CadOutcome& outcome);
    // A text for the status line (what became of a double-click insertion).
    void status(const QString& text);

private:
    cad::CadRequest& request(Work work);
    // The answer of the request of stamp: ignored when stale, else the
    // request ends with outcome.
    void conclude(Work work, quint64 stamp, const cad::CadOutcome& outcome);
    // The host's answer to the drawing handed over by the insertion of stamp.
    void concludePlacement(quint64 stamp, const cad::CadOutcome& outcome);
    // The one way an outcome reaches the user.
    void tellOutcome(Work work, const cad::CadOutcome& outcome);
    void emitIdleWhenDone();
    QString addOnFile() const;

    app::WindowPrompt m_prompt;  // the messages of the CAD work, in the window's boxes
    cad::InsertionSettings m_settings;
    QString m_targetCaption;
    std::unique_ptr<InsertionSettingsDialog> m_dialog;
    cad::CadRequest m_insertion{this};
    cad::CadRequest m_command{this};
    cad::CadRequest m_load{this};
    bool m_handedToHost = false;  // the insertion under way waits for a native host's answer
    // Drawings of earlier insertions still placed by a native host, by the
    // stamp of their insertion; the jobs wait for the host's answer.
    QHash<quint64, cad::CadJob*> m_placements;
    int m_hostAnswerLimitMs;
};
