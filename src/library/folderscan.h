#pragma once
// Listing drawing folders: the drawings directly in a folder, and every
// folder below a top folder.
#include <QString>
#include <QStringList>
#include <functional>

// The extensions of drawing files: DWG drawings, and DXF drawings beside them.
inline const QString kDwgExtension = QStringLiteral(".dwg");
inline const QString kDxfExtension = QStringLiteral(".dxf");

// The extensions listed: ".dwg", and ".dxf" too when withDxf.
QStringList drawingExtensions(bool withDxf);

// True when name ends with ext ("*" + ext), letter case ignored.
bool isDrawingName(const QString& name, const QString& ext);
// True when name ends with one of exts, letter case ignored.
bool isDrawingName(const QString& name, const QStringList& exts);
// True for "*.dxf" names (any letter case): drawings that need no converter.
bool isDxfDrawing(const QString& name);

// Names of the files directly in folder whose names match "*" + ext, in the
// order of the file system.
QStringList listDrawings(const QString& folder, const QString& ext);
// The same for any of exts (each file once).
QStringList listDrawings(const QString& folder, const QStringList& exts);

// True when folder directly holds at least one file matching "*" + ext.
bool holdsDrawing(const QString& folder, const QString& ext);
// The same for any of exts.
bool holdsDrawing(const QString& folder, const QStringList& exts);

// Every folder below top at any depth (full paths, parents before their
// children, in the order of the file system). Linked folders are not
// followed; unreadable folders are skipped. onFolder runs once per folder
// found; when it answers false the listing stops and what was found so far
// is returned.
QStringList listFoldersBelow(const QString& top, const std::function<bool()>& onFolder = {});

// A folder path with one trailing "/" ("/" stays "/").
QString withTrailingSlash(const QString& folder);

// The current folder: top, and unless sub is "." (or empty), sub; with a trailing "/".
QString joinFolder(const QString& top, const QString& sub);

// The sorting rule of every list of names: letter case ignored, ties by code point.
bool nameLess(const QString& a, const QString& b);
void sortNames(QStringList& names);
