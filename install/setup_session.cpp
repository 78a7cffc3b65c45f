// The product's setup command file runs through CMD.EXE in an invisible background
// child session; the installation thread waits for its end on a termination queue.
#include "core/messages.h"
#include "install/setup_session.h"
#include "platform/os2.h"
#include "platform/crt.h"

static char termination_queue_name[] = "\\QUEUES\\CHILD.QUE";

int run_setup_session(const char* parameters) {
  APIRET rc = NO_ERROR;
  HQUEUE queue = NULLHANDLE;

  // The named queue must exist before the session starts, since its name goes into TermQ and the
  // system writes the child's end notice to it.
  rc = DosCreateQueue(&queue, QUE_FIFO | QUE_CONVERT_ADDRESS, termination_queue_name);
  if (rc == NO_ERROR) {
    char object_buffer[256] = "";
    char title[] = "";
    char program[] = "CMD.EXE";
    STARTDATA start;
    memset(&start, 0, sizeof start);
    // 60 bytes reach up to and including ObjectBuffLen, so every field set below is read.
    start.Length = 60;
    // Only a related child session reports its end to the TermQ queue, and the wait below depends
    // on that notice.
    start.Related = SSF_RELATED_CHILD;
    start.FgBg = SSF_FGBG_BACK;
    start.TraceOpt = SSF_TRACEOPT_NONE;
    start.PgmTitle = title;
    start.PgmName = program;
    start.PgmInputs = (PBYTE)parameters;
    start.TermQ = (PBYTE)termination_queue_name;
    start.Environment = nullptr;
    start.InheritOpt = SSF_INHERTOPT_SHELL;
    start.SessionType = SSF_TYPE_WINDOWABLEVIO;
    start.IconFile = nullptr;
    start.PgmHandle = 0;
    start.PgmControl = SSF_CONTROL_INVISIBLE;
    start.ObjectBuffer = object_buffer;
    start.ObjectBuffLen = sizeof object_buffer;

    ULONG session_id = 0;
    PID process_id = 0;
    rc = DosStartSession(&start, &session_id, &process_id);
    if (rc == NO_ERROR) {
      REQUESTDATA request;
      ULONG length = 0;
      PVOID data = nullptr;
      BYTE priority = 0;
      // DCWW_WAIT blocks this thread until the child ends and its notice arrives; the element's
      // memory is then freed.
      rc = DosReadQueue(queue, &request, &length, &data, 0, DCWW_WAIT, &priority, 0);
      if (rc == NO_ERROR) DosFreeMem(data);
    }
    DosCloseQueue(queue);
  }

  // A failure to create the queue, start the session or read the notice gives one message and 1;
  // the session's own exit code is not examined.
  if (rc != NO_ERROR) {
    message_box("Error %d while attempting to run SETUP.CMD! Please run \"setup qvx\" from the disk directory manually.",
                (int)rc);
    return 1;
  }
  return 0;
}
