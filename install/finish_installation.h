// The main thread's end of an installation, once the installation thread has reported.
#pragma once

// After a completed installation the completion step: the Workplace Shell objects, then
// CONFIG.SYS. After a failed or aborted one (the completion step's own failures
// included) the question whether to delete what was already copied and, on Yes, the
// removal of everything this run changed: files, CONFIG.SYS, desktop objects. Leaves
// the install log open for the completion page unless the removal closed it.
void finish_installation();
