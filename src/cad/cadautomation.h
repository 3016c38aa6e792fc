#pragma once
// The automation objects of a CAD host (application, document, model space,
// command state) as small handles that call the host. A call that fails in
// any way answers empty or false.
#include "cad/cadbus.h"

#include <QString>
#include <array>
#include <optional>

namespace cad {

// One object of a host: its bus name and object path.
struct CadObject {
    QString service;
    QString path;
    bool isNull() const { return service.isEmpty() || path.isEmpty(); }
};

class CadState {
public:
    CadObject object;
    // True when no command is running.
    std::optional<bool> IsQuiescent() const;
};

class CadModelSpace {
public:
    CadObject object;
    // The number of objects in model space.
    std::optional<int> Count() const;
    // Inserts the drawing file as a block reference; true when the host did.
    bool InsertBlock(const std::array<double, 3>& point, const QString& fileName, double xScale,
                     double yScale, double zScale, double rotation) const;
};

class CadDocument {
public:
    CadObject object;
    std::optional<CadModelSpace> ModelSpace() const;
    // Runs the text as typed at the command line.
    bool SendCommand(const QString& text) const;
    std::optional<CadState> State() const;
};

class CadApplication {
public:
    CadObject object;
    std::optional<CadDocument> ActiveDocument() const;
    std::optional<int> WindowState() const;
    bool SetWindowState(int state) const;
    // The CAD's main window.
    CadWindow MainWindow() const;
    // Runs the text as typed at the command line.
    bool RunCommand(const QString& text) const;
};

// The application object of the host that owns window.
CadApplication applicationOf(const CadWindow& window);

} // namespace cad
