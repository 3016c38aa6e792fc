#pragma once
// The native insertion of the CAD host protocol: a host that offers the
// interface org.tessaline.CadHost.Insert1 takes a drawing file, lets the user
// place it as a block and answers late, once it is placed or cancelled.
// Finding such a host and waiting for its answer are steps of a CadJob: the
// wait is one pending call with a long time limit, never a blocked thread.
#include "cad/cadbus.h"
#include "cad/cadrequest.h"

#include <QString>
#include <optional>

namespace cad {

// How long the program waits for a host's answer unless told otherwise: a
// user may take long to place a block, and nothing blocks meanwhile.
constexpr int kNativeInsertTimeoutMs = 30 * 60 * 1000;

// A host's reason is shown in one status line: at most this many characters.
constexpr int kMaxReasonLength = 200;

struct NativeInsertOutcome {
    enum class Kind { Placed, Cancelled, Failed };
    Kind kind = Kind::Failed;
    QString reason;  // empty for Placed
    bool operator==(const NativeInsertOutcome&) const = default;
};

// The outcome of an answer (outcome, reason) of InsertDrawing. An outcome
// other than the three of the protocol counts as a failure. The reason is
// made fit for one line: control characters become spaces, blanks at its
// ends go, and it is cut to kMaxReasonLength characters.
NativeInsertOutcome nativeOutcomeOf(const QString& outcome, const QString& reason);

// True when the introspection XML of an object declares the interface with
// that method.
bool introspectionOffers(const QString& xml, const QString& interface, const QString& method);

// The first host (this user's, in name order) whose host object offers
// InsertDrawing of Insert1, asked by introspection; empty when none does.
void findInsertHost(CadJob& job, Then<QString> then);

// Hands the drawing file to the host and waits, without blocking, for its
// late answer. A failed call (the host went, did not answer within
// timeoutMs, or answered an error or garbage) is a failure with a reason of
// the program's own.
void insertDrawingNatively(CadJob& job, const QString& service, const QString& path, int timeoutMs,
                           Then<const NativeInsertOutcome&> then);

// The status-line text of an outcome.
QString nativeOutcomeText(const NativeInsertOutcome& outcome);

// The outcome of the request, with its status-line text.
CadOutcome requestOutcomeOf(const NativeInsertOutcome& outcome);

// The status-line text of a double-click that found no CAD at all.
inline QString noCadText() { return QStringLiteral("CAD が見つかりません．"); }

} // namespace cad
