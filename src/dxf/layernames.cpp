#include "dxf/store.h"

namespace dxf {

int LayerNames::find(const std::vector<TLayer>& layers, const QString& name) const
{
    catchUp(layers);
    auto it = first_.constFind(name);
    if (it == first_.constEnd())
        return -1;
    if (layers[size_t(*it)].Name != name) {
        // Renamed behind the table's back: index the array again.
        reset();
        catchUp(layers);
        it = first_.constFind(name);
        if (it == first_.constEnd())
            return -1;
    }
    return *it;
}

void LayerNames::renamed(const std::vector<TLayer>& layers, size_t index,
                         const QString& oldName)
{
    if (index >= indexed_ || index >= layers.size())
        return; // indexed under its new name when next looked up
    auto old = first_.find(oldName);
    if (old != first_.end() && size_t(*old) == index) {
        if (index + 1 != indexed_) {
            // A later layer of the old name may now come first.
            reset();
            return;
        }
        first_.erase(old);
    }
    const QString& name = layers[index].Name;
    if (index + 1 == indexed_)
        lastName_ = name;
    auto it = first_.find(name);
    if (it == first_.end())
        first_.insert(name, int(index));
    else if (size_t(*it) > index)
        *it = int(index);
}

void LayerNames::catchUp(const std::vector<TLayer>& layers) const
{
    // An array that shrank or was replaced is indexed again.
    if (layers.size() < indexed_ || (indexed_ > 0 && layers[indexed_ - 1].Name != lastName_))
        reset();
    if (indexed_ == layers.size())
        return;
    for (; indexed_ < layers.size(); ++indexed_) {
        const QString& name = layers[indexed_].Name;
        if (!first_.contains(name))
            first_.insert(name, int(indexed_));
    }
    lastName_ = layers.back().Name;
}

void LayerNames::reset() const
{
    first_.clear();
    indexed_ = 0;
    lastName_.clear();
}

} // namespace dxf
