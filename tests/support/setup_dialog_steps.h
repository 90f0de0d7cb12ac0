// Running the setup dialog through a list of steps, as a user works it: each
// step runs once the dialog has settled after the previous one's input. The
// same on both systems' dialogs (the probe is each back end's own).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "shell/setup_dialog.h"

namespace zx {

using StepF = std::function<void(SetupDialogProbeC&)>;

inline SetupResultC run_dialog(SetupDialogOptionsC options, std::vector<StepF> steps)
{
    options.m_fDriver = [&steps](SetupDialogProbeC& probe) {
        const size_t step = static_cast<size_t>(probe.step());
        if (step < steps.size()) {
            steps[step](probe);
            return;
        }
        ADD_FAILURE() << "the dialog is still open after step " << steps.size();
        probe.request_close();
    };
    return setup_dialog(options);
}

} // namespace zx
