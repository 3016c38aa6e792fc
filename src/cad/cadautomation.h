#pragma once
// The automation objects of a CAD host (application, document, model space,
// command state) as small handles whose calls run in a CadJob. A call that
// fails in any way answers nothing or false.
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
    void IsQuiescent(CadJob& job, Then<std::optional<bool>> then) const;
};

class CadModelSpace {
public:
    CadObject object;
    // The number of objects in model space.
    void Count(CadJob& job, Then<std::optional<int>> then) const;
    // Inserts the drawing file as a block reference; true when the host did.
    void InsertBlock(CadJob& job, const std::array<double, 3>& point, const QString& fileName,
                     double xScale, double yScale, double zScale, double rotation, Then<bool> then) const;
};

class CadDocument {
public:
    CadObject object;
    void ModelSpace(CadJob& job, Then<const std::optional<CadModelSpace>&> then) const;
    // Runs the text as typed at the command line.
    void SendCommand(CadJob& job, const QString& text, Then<bool> then) const;
    void State(CadJob& job, Then<const std::optional<CadState>&> then) const;
};

class CadApplication {
public:
    CadObject object;
    void ActiveDocument(CadJob& job, Then<const std::optional<CadDocument>&> then) const;
    void WindowState(CadJob& job, Then<std::optional<int>> then) const;
    void SetWindowState(CadJob& job, int state, Then<bool> then) const;
    // The CAD's main window.
    void MainWindow(CadJob& job, Then<CadWindow> then) const;
    // Runs the text as typed at the command line.
    void RunCommand(CadJob& job, const QString& text, Then<bool> then) const;
};

// The application object of the host that owns window.
CadApplication applicationOf(const CadWindow& window);

} // namespace cad
