// cadsim: a stand-in CAD host. It shows itself on the session bus as the
// automation CAD ("nanoCAD 5"), as AutoCAD, BricsCAD or IJCAD, logs every
// call it receives as one JSON line, and shows the calls in a small window.
//
//   cadsim --host nanocad|autocad|bricscad|ijcad|ijcad-intelli|native [--log FILE]
//          [--placement hold|place|cancel|between] [--minimised] [--fault slow|garbage|vanish]
//          [--delay MS] [--insertion hold|placed|cancelled|failed] [--insert-reason TEXT]
//          [--insert-delay MS] [--offer-insert]
#include "simhost.h"
#include "simobjects.h"
#include "simwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <cstdio>

// Runs a fake CAD program from the command line: it checks the options, fills a SimHost with them,
// puts its objects on the session bus and opens a window that shows the calls. The host must have
// its settings before registration, because registration reads the host kind and the offer of
// native insertion. Bad options end the program with code 2 and a failed registration with code 1,
// both with a message on stderr. After the ready line the event loop takes over, and calls, timers
// and the window share its one thread.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cadsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A stand-in CAD host on the D-Bus session bus."));
    parser.addHelpOption();
    const QCommandLineOption hostOption(QStringLiteral("host"),
                                       QStringLiteral("nanocad, autocad, bricscad, ijcad, ijcad-intelli or native"),
                                       QStringLiteral("kind"));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("JSON-lines log of every call"),
                                       QStringLiteral("file"));
    const QCommandLineOption placementOption(
        QStringLiteral("placement"),
        QStringLiteral("what becomes of a paste: hold (the Place button), place, cancel, "
                       "between (placed while the program asks about the Escape key)"),
        QStringLiteral("mode"), QStringLiteral("hold"));
    const QCommandLineOption minimisedOption(QStringLiteral("minimised"), QStringLiteral("start minimised"));
    const QCommandLineOption faultOption(QStringLiteral("fault"),
                                         QStringLiteral("misbehave: slow, garbage or vanish"),
                                         QStringLiteral("kind"));
    const QCommandLineOption delayOption(QStringLiteral("delay"),
                                         QStringLiteral("answer every call after this many milliseconds"),
                                         QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption insertionOption(
        QStringLiteral("insertion"),
        QStringLiteral("how a native insertion is answered: hold (the Place or Cancel button), placed, "
                       "cancelled or failed"),
        QStringLiteral("answer"), QStringLiteral("placed"));
    const QCommandLineOption reasonOption(QStringLiteral("insert-reason"),
                                          QStringLiteral("the reason of a failed native insertion"),
                                          QStringLiteral("text"));
    const QCommandLineOption insertDelayOption(QStringLiteral("insert-delay"),
                                               QStringLiteral("answer a native insertion after this many ms"),
                                               QStringLiteral("ms"), QStringLiteral("300"));
    const QCommandLineOption offerInsertOption(QStringLiteral("offer-insert"),
                                               QStringLiteral("offer the native insertion on any host"));
    parser.addOptions({hostOption, logOption, placementOption, minimisedOption, faultOption, delayOption,
                       insertionOption, reasonOption, insertDelayOption, offerInsertOption});
    // Needs the application object, whose arguments it reads. It ends the process itself on --help
    // or on an option that was not added above.
    parser.process(app);

    QTextStream err(stderr);
    const QString kind = parser.value(hostOption);
    // A missing --host gives an empty kind, which is refused here too, so the option is in effect
    // required.
    if (!SimHost::knownHost(kind)) {
        err << "cadsim: --host must be nanocad, autocad, bricscad, ijcad, ijcad-intelli or native\n";
        return 2;
    }
    const QString placement = parser.value(placementOption);
    const QString fault = parser.value(faultOption);
    // The empty string is in the fault list because --fault has no default: leaving it out means
    // no fault. Placement needs no such entry, since it defaults to hold.
    if (!QStringList{"hold", "place", "cancel", "between"}.contains(placement)
        || !QStringList{"", "slow", "garbage", "vanish"}.contains(fault)) {
        err << "cadsim: unknown --placement or --fault\n";
        return 2;
    }
    bool delayOk = false;
    const int delayMs = parser.value(delayOption).toInt(&delayOk);
    // toInt gives 0 for text that is not a number, and 0 is a valid delay, so only delayOk tells
    // "abc" from "0". Both ends of the range are accepted: 60000 passes and 60001 does not.
    if (!delayOk || delayMs < 0 || delayMs > 60000) {
        err << "cadsim: --delay must be 0 to 60000 milliseconds\n";
        return 2;
    }

    const QString insertion = parser.value(insertionOption);
    // This overwrites delayOk, which is possible only because the result for --delay has already
    // been tested.
    const int insertDelayMs = parser.value(insertDelayOption).toInt(&delayOk);
    if (!QStringList{"hold", "placed", "cancelled", "failed"}.contains(insertion) || !delayOk
        || insertDelayMs < 0 || insertDelayMs > 600000) {
        err << "cadsim: unknown --insertion or --insert-delay out of 0 to 600000\n";
        return 2;
    }

    SimHost host(kind, parser.value(logOption));
    host.insertion = simInsertionNamed(insertion);
    host.insertReason = parser.value(reasonOption);
    host.insertDelayMs = insertDelayMs;
    // Must be set before registerSimHost, which asks offersInsert once to decide whether to create
    // the insertion adaptor. A later change would not add the interface to the bus.
    host.insertOffered = parser.isSet(offerInsertOption);
    host.placement = simPlacementNamed(placement);
    // The names were checked above, so the last branch is reached only by the empty string.
    host.fault = fault == QLatin1String("slow")      ? SimFault::Slow
               : fault == QLatin1String("garbage") ? SimFault::Garbage
               : fault == QLatin1String("vanish")  ? SimFault::Vanish
                                                    : SimFault::None;
    host.minimised = parser.isSet(minimisedOption);
    host.delayMs = delayMs;

    // The bus objects become children of host, which therefore has to outlive the event loop; as a
    // local of main it does.
    const QString busName = registerSimHost(&host);
    if (busName.isEmpty()) {
        err << "cadsim: cannot register on the session bus (is DBUS_SESSION_BUS_ADDRESS set?)\n";
        return 1;
    }
    SimMonitor monitor(&host, busName);
    monitor.show();
    // A program that started this one can wait for this line to learn the bus name. The flush
    // matters when stdout is a pipe, where the line would otherwise stay in the buffer while the
    // event loop runs.
    std::printf("ready %s\n", qPrintable(busName));
    std::fflush(stdout);
    return app.exec();
}
