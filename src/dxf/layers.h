#pragma once
// Layer questions and the drawing attributes of the drawable records. Every
// lookup takes the first layer of Layers whose Name matches exactly, through
// the store's name table (constant time).
#include "dxf/store.h"

#include <memory>

namespace dxf {

// Index of the layer in s.Layers, -1 when absent.
int LayerIndex(const DxfStore& s, const QString& name);

// Gives the layer at index (inside s.Layers) a new name.
void RenameLayer(DxfStore& s, size_t index, const QString& name);

// visible of the layer at index; true for an index outside s.Layers.
bool LayerVisibleAt(const DxfStore& s, int index);

// visible of the named layer; true when there are no layers or it is absent.
bool LayerVisible(const DxfStore& s, const QString& name);

// Sets visible of the named layer; nothing when absent.
void SetLayerVisible(DxfStore& s, const QString& name, bool visible);

// The layer's colour number (negative when the layer is off). An absent layer
// is appended with colour 7, linetype CONTINUOUS, visible, and 7 returned.
SmallInt LayerColor(DxfStore& s, const QString& name);

// The pen style of an entity: its own linetype, or its layer's when it has
// none or BYLAYER. BYBLOCK is not resolved and draws solid.
TPenStyle EntityPenStyle(const DxfStore& s, const QString& ltype, const QString& layer);

// Fills PenColor, PenStyle and layindex of DrawLines, DrawArcs, DrawCircles
// and PenColor, layindex of DrawTexts. Last step of loading a drawing.
void ApplyDrawAttributes(DxfStore& s);

// The same record by record, for a pass that has more to do with each: apply
// fills the fields ApplyDrawAttributes fills and returns the record's
// layindex. The layers of s must not change while it is in use. Each object
// keeps its own lookups: objects over the same store may be used at once on
// different threads, on different records.
class DrawAttributes {
public:
    explicit DrawAttributes(const DxfStore& s);
    ~DrawAttributes();
    DrawAttributes(const DrawAttributes&) = delete;
    DrawAttributes& operator=(const DrawAttributes&) = delete;

    int apply(TAcadLineBlk& r) { return applyPen(r); }
    int apply(TArcBlk& r) { return applyPen(r); }
    int apply(TCircleBlk& r) { return applyPen(r); }
    int apply(TTextBlk& r);

private:
    class Cache;
    template <class Record>
    int applyPen(Record& r);

    const DxfStore& s_;
    std::unique_ptr<Cache> cache_;
};

} // namespace dxf
