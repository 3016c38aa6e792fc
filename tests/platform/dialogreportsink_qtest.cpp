// Reports of the engine shown in the windows: each one as the box it names.
#include "support/scripteddialogs.h"

#include "platform/dialogreportsink.h"
#include "platform/reportsink.h"

#include <QWidget>
#include <QtTest>

// The test goes through real message box calls, with ScriptedDialogs answering for the user and
// keeping what was shown. A record holds the kind of box, while boxes() joins title and text with
// a bar, as in "Note|done".
class DialogReportSinkTest : public QObject {
    Q_OBJECT
private slots:
    void showsEachReportAsTheBoxItNames()
    {
        ScriptedDialogs dialogs;
        QWidget owner;
        platform::DialogReportSink sink(&owner);
        // No box is named here, so this also fixes the default of a report: an error box.
        sink.report({QStringLiteral("DxfReport"), QStringLiteral("a.dxf\n7 行=10")});
        sink.report({QStringLiteral("Note"), QStringLiteral("done"), platform::ReportBox::Information});
        // QCOMPARE leaves the slot on failure, so the indexing below never runs past a short list.
        QCOMPARE(dialogs.records().size(), 2);
        QCOMPARE(dialogs.records()[0].kind, QStringLiteral("error"));
        QCOMPARE(dialogs.boxes()[0], QStringLiteral("DxfReport|a.dxf\n7 行=10"));
        QCOMPARE(dialogs.records()[1].kind, QStringLiteral("information"));
        QCOMPARE(dialogs.boxes()[1], QStringLiteral("Note|done"));
    }
};

QTEST_MAIN(DialogReportSinkTest)
#include "dialogreportsink_qtest.moc"
