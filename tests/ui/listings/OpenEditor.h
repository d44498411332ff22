#pragma once

#include "processor/PluginProcessor.h"
#include "ui/editor/NativeEditor.h"

#include <memory>
#include <stdexcept>

namespace varn::test
{
// The processor's own editor, made as a host makes it, kept in `editor` (replacing the one
// there) and set to the design size unless `designSize` is false.
inline varn::NativeEditor& openEditorOf (PALIXAudioProcessor& proc, std::unique_ptr<varn::NativeEditor>& editor,
                                         bool designSize = true)
{
    editor.reset (dynamic_cast<varn::NativeEditor*> (proc.createEditor()));
    if (editor == nullptr)
        throw std::runtime_error ("createEditor did not make the editor");
    if (designSize)
        editor->setSize (1129, 728);
    return *editor;
}
} // namespace varn::test
