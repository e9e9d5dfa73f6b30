/*
 * Decides whether a data-set operation may run in the edit mode reported by a callback. Each
 * operation holds a bitmask with bit i set when TEditModes value i is allowed. permits shifts the
 * mask by the current mode, and the presets only replace masks on a fully permissive gate.
 */
#include "DataSetGate.h"

namespace storeroom {
namespace {

// One bit for each of the four modes. The mask scheme relies on every mode value fitting in an
// unsigned shift.
constexpr unsigned kAllModes = (1u << EmModify) | (1u << EmInsert) | (1u << EmPost) | (1u << EmBrowse);

} // namespace

EditModeGate::EditModeGate(ModeSource source) : source_(std::move(source))
{
    for (unsigned &mask : masks_) mask = kAllModes;
}

EditModeGate EditModeGate::strict(ModeSource source)
{
    EditModeGate gate(std::move(source));
    gate.allow(DataSetOperation::Insert, {EmInsert});
    gate.allow(DataSetOperation::Edit, {EmModify});
    gate.allow(DataSetOperation::Post, {EmPost});
    gate.allow(DataSetOperation::Delete, {EmModify});
    return gate;
}

EditModeGate EditModeGate::billMaster(ModeSource source)
{
    EditModeGate gate(std::move(source));
    gate.allow(DataSetOperation::Insert, {EmModify, EmInsert});
    gate.allow(DataSetOperation::Edit, {EmModify, EmInsert});
    gate.allow(DataSetOperation::Post, {EmPost});
    gate.allow(DataSetOperation::Delete, {EmModify});
    return gate;
}

EditModeGate EditModeGate::billDetail(ModeSource source)
{
    EditModeGate gate(std::move(source));
    gate.allow(DataSetOperation::Insert, {EmModify, EmInsert});
    gate.allow(DataSetOperation::Edit, {EmModify, EmInsert});
    gate.allow(DataSetOperation::Post, {EmModify, EmInsert, EmPost});
    gate.allow(DataSetOperation::Delete, {EmModify, EmInsert});
    return gate;
}

void EditModeGate::allow(DataSetOperation operation, const QList<TEditModes> &modes)
{
    unsigned mask = 0;
    // The mask is replaced, not extended. {EmModify, EmInsert} sets exactly those two bits, and an
    // empty list blocks the operation in every mode.
    for (TEditModes m : modes) mask |= 1u << m;
    masks_[int(operation)] = mask;
}

void EditModeGate::allowAlways(DataSetOperation operation)
{
    masks_[int(operation)] = kAllModes;
}

bool EditModeGate::permits(DataSetOperation operation) const
{
    // Without a mode source there is nothing to compare, so every operation passes.
    if (!source_) return true;
    return (masks_[int(operation)] >> source_()) & 1u;
}

} // namespace storeroom
