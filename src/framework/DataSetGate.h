#pragma once

#include "LogonInfo.h"

#include <QList>
#include <functional>

namespace storeroom {

enum class DataSetOperation { Insert, Edit, Post, Delete };

// The edit-mode gate around a form's data-set operations: the form sets the
// mode it is about to perform (EmInsert before appending, EmModify before
// editing or deleting, EmPost before saving, EmBrowse afterwards) and the data
// set refuses, silently, every operation whose mode is not set. Each
// operation has its own set of allowed modes; the presets name the rules
// the frames use.
class EditModeGate {
public:
    using ModeSource = std::function<TEditModes()>;

    // Every operation allowed in every mode until rules are given.
    explicit EditModeGate(ModeSource source);

    // List and selection windows: insert in EmInsert, edit and delete in
    // EmModify, post in EmPost.
    static EditModeGate strict(ModeSource source);
    // A bill's head: insert and edit in EmModify or EmInsert, delete in
    // EmModify, post in EmPost only (the head is written only by the save).
    static EditModeGate billMaster(ModeSource source);
    // A bill's lines: insert, edit and delete in EmModify or EmInsert; post
    // (moving between lines) in EmModify, EmInsert or EmPost.
    static EditModeGate billDetail(ModeSource source);

    void allow(DataSetOperation operation, const QList<TEditModes> &modes);
    void allowAlways(DataSetOperation operation);
    bool permits(DataSetOperation operation) const;
    TEditModes mode() const { return source_(); }

private:
    ModeSource source_;
    // Bit i set: mode i allowed; index = operation.
    unsigned masks_[4];
};

} // namespace storeroom
