/* A small XSMP session manager for the scenarios of a desktop logout.
 *
 * It listens on local sockets only and prints, as its first line,
 *     SESSION_MANAGER <network ids>
 * the value a client finds in its environment. Commands arrive one a line on
 * standard input:
 *     checkpoint  SaveYourself(both, shutdown False, interact any, fast False)
 *                 to every client, SaveComplete once all are done
 *     logout      the same with shutdown True; once all are done, Die to
 *                 every client, or ShutdownCancelled when one cancelled
 *     die         Die to every client, without a save
 *     checkpoint-break, logout-break
 *                 the link to every client is broken as the save is asked
 *                 for: its answer meets a dead socket
 * A command given while a save is out waits until that save is over.
 * With --break-at-setup every link is broken once its connection setup has
 * arrived, before it is answered: the client's next write (the protocol
 * setup that follows the answer) meets a dead socket.
 * Interaction is granted to one client at a time, phase 2 once every client
 * has finished or asked for it. A new client gets the local save that XSMP
 * asks for at registration.
 *
 * Everything it sees is printed, one event a line (the scenario reads them):
 *     REGISTER <id>, SAVE_YOURSELF <id> shutdown=<0|1>, INTERACT_REQUEST <id>
 *     dialog=<normal|errors>, INTERACT_GRANTED <id>, INTERACT_DONE <id>
 *     cancel=<0|1>, PHASE2_REQUEST <id>, PHASE2 <id>, SAVE_YOURSELF_DONE <id>
 *     success=<0|1>, SAVE_YOURSELF_REQUEST <id> shutdown=<0|1> global=<0|1>,
 *     SAVE_COMPLETE, DIE, SHUTDOWN_CANCELLED, CLOSE <id> (the client closed
 *     its link), LOST <id> (the link broke), BROKEN <id> (broken here; "-"
 *     for a link not registered yet), ALL_GONE, UNKNOWN_COMMAND <line>,
 *     STDIN_CLOSED, TERMINATED, TIMEOUT
 *
 * It ends by itself: once every client has gone after a Die (status 0), when
 * its standard input closes (status 0), or after --timeout seconds (status 2);
 * SIGTERM ends it with status 3. Its socket files go with it.
 */
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <errno.h>
#include <poll.h>
#include <stdarg.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#define MAX_CONNS 16
#define MAX_LISTENERS 8

struct client {
  SmsConn sms;
  IceConn ice;
  char* id;
  int in_round;     /* sent the SaveYourself of the current round */
  int saving;       /* ... and has not said SaveYourselfDone yet */
  int wants_phase2; /* asked for phase 2, not yet sent */
  int wants_interact;
};

static IceConn conns[MAX_CONNS]; /* every ICE connection, registered or not */
static int n_conns;
static struct client* clients[MAX_CONNS];
static int n_clients;

static int round_active, round_shutdown, round_cancelled;
static int died; /* Die was sent: the manager ends once every client has gone */
static struct client* interacting;
static char queued[32];
static IceListenObj* listeners;
static int n_listeners;
static volatile sig_atomic_t terminated;
static int break_at_setup;

/* Ends the process; the listeners' socket files go with it. */
static void finish(int status) {
  if (listeners) IceFreeListenObjs(n_listeners, listeners);
  exit(status);
}

static void event(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
static void event(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vprintf(fmt, ap);
  va_end(ap);
  putchar('\n');
  fflush(stdout);
}

static const char* id_of(const struct client* c) { return c->id ? c->id : "-"; }

static struct client* client_of(SmsConn sms) {
  for (int i = 0; i < n_clients; ++i)
    if (clients[i]->sms == sms) return clients[i];
  return NULL;
}

static void run_command(const char* cmd);

static void grant_next_interaction(void) {
  if (interacting) return;
  for (int i = 0; i < n_clients; ++i) {
    struct client* c = clients[i];
    if (c->wants_interact) {
      c->wants_interact = 0;
      interacting = c;
      SmsInteract(c->sms);
      event("INTERACT_GRANTED %s", id_of(c));
      return;
    }
  }
}

/* The round ends once no client still saves; phase 2 goes out once every
 * client still in the round has asked for it. */
static void check_round(void) {
  if (!round_active) return;
  int waiting = 0, phase2 = 0;
  for (int i = 0; i < n_clients; ++i) {
    const struct client* c = clients[i];
    if (!c->saving) continue;
    if (c->wants_phase2)
      ++phase2;
    else
      ++waiting;
  }
  if (waiting) return;
  if (phase2) {
    for (int i = 0; i < n_clients; ++i) {
      struct client* c = clients[i];
      if (c->saving && c->wants_phase2) {
        c->wants_phase2 = 0;
        SmsSaveYourselfPhase2(c->sms);
        event("PHASE2 %s", id_of(c));
      }
    }
    return;
  }
  round_active = 0;
  for (int i = 0; i < n_clients; ++i) {
    struct client* c = clients[i];
    if (!c->in_round) continue;
    c->in_round = 0;
    if (!round_shutdown)
      SmsSaveComplete(c->sms);
    else if (round_cancelled)
      SmsShutdownCancelled(c->sms);
    else
      SmsDie(c->sms);
  }
  if (!round_shutdown) {
    event("SAVE_COMPLETE");
  } else if (round_cancelled) {
    event("SHUTDOWN_CANCELLED");
  } else {
    died = 1;
    event("DIE");
  }
  if (queued[0]) {
    char cmd[sizeof queued];
    memcpy(cmd, queued, sizeof cmd);
    queued[0] = '\0';
    run_command(cmd);
  }
}

/* A link broken under its client: the client's writes fail from now on (on a
 * local socket at once, with EPIPE), while what is sent here still reaches it
 * and can be read. A crashed session manager leaves its clients so. */
static void refuse_writes_of(IceConn ice) { shutdown(IceConnectionNumber(ice), SHUT_RD); }

static void forget_client(struct client* c);
static void forget_conn(IceConn ice);

static void start_round(struct client* only, int save_type, int shutdown, int interact_style) {
  round_active = 1;
  round_shutdown = shutdown;
  round_cancelled = 0;
  for (int i = 0; i < n_clients; ++i) {
    struct client* c = clients[i];
    if (only && c != only) continue;
    if (!c->id) continue; /* not registered yet */
    c->in_round = c->saving = 1;
    c->wants_phase2 = 0;
    SmsSaveYourself(c->sms, save_type, shutdown, interact_style, False);
    event("SAVE_YOURSELF %s shutdown=%d", id_of(c), shutdown);
  }
  check_round();
}

/* The save is asked for with the link already refusing the answer, then the
 * link is closed: whatever the client does on reading the request meets a
 * dead socket. */
static void save_and_break(int shutdown) {
  for (int i = 0; i < n_clients; ++i)
    if (clients[i]->id) refuse_writes_of(clients[i]->ice);
  int i = 0;
  while (i < n_clients) {
    struct client* c = clients[i];
    if (!c->id) {
      ++i;
      continue;
    }
    SmsSaveYourself(c->sms, SmSaveBoth, shutdown, SmInteractStyleAny, False);
    event("SAVE_YOURSELF %s shutdown=%d", id_of(c), shutdown);
    event("BROKEN %s", id_of(c));
    IceConn ice = c->ice;
    forget_client(c); /* takes c out of clients[] */
    forget_conn(ice);
  }
}

static void run_command(const char* cmd) {
  if (round_active && strcmp(cmd, "die") != 0) {
    snprintf(queued, sizeof queued, "%s", cmd);
    return;
  }
  if (strcmp(cmd, "checkpoint") == 0) {
    start_round(NULL, SmSaveBoth, False, SmInteractStyleAny);
  } else if (strcmp(cmd, "logout") == 0) {
    start_round(NULL, SmSaveBoth, True, SmInteractStyleAny);
  } else if (strcmp(cmd, "checkpoint-break") == 0) {
    save_and_break(False);
  } else if (strcmp(cmd, "logout-break") == 0) {
    save_and_break(True);
  } else if (strcmp(cmd, "die") == 0) {
    for (int i = 0; i < n_clients; ++i) SmsDie(clients[i]->sms);
    died = 1;
    event("DIE");
  } else if (cmd[0]) {
    event("UNKNOWN_COMMAND %s", cmd);
  }
}

static void forget_client(struct client* c) {
  for (int i = 0; i < n_clients; ++i)
    if (clients[i] == c) clients[i] = clients[--n_clients];
  if (interacting == c) interacting = NULL;
  SmsCleanUp(c->sms);
  free(c->id);
  free(c);
}

static void forget_conn(IceConn ice) {
  for (int i = 0; i < n_conns; ++i)
    if (conns[i] == ice) conns[i] = conns[--n_conns];
  IceSetShutdownNegotiation(ice, False);
  IceCloseConnection(ice);
}

/* A client gone, by its own close or a broken link. */
static void client_gone(struct client* c, const char* how) {
  IceConn ice = c->ice;
  event("%s %s", how, id_of(c));
  forget_client(c);
  forget_conn(ice);
  grant_next_interaction();
  check_round();
  if (died && n_clients == 0) {
    event("ALL_GONE");
    finish(0);
  }
}

/* --- callbacks of libSM ------------------------------------------------ */

static Status on_register(SmsConn sms, SmPointer data, char* previous_id) {
  (void)data;
  struct client* c = client_of(sms);
  if (!c) {
    free(previous_id);
    return 0;
  }
  const int fresh = !previous_id || !previous_id[0];
  if (fresh) {
    free(previous_id);
    c->id = SmsGenerateClientID(sms);
  } else {
    c->id = previous_id;
  }
  if (!c->id || !SmsRegisterClientReply(sms, c->id)) return 0;
  event("REGISTER %s", c->id);
  /* XSMP: a client new to the session is asked for a local save at once. */
  if (fresh && !round_active) start_round(c, SmSaveLocal, False, SmInteractStyleNone);
  return 1;
}

static void on_interact_request(SmsConn sms, SmPointer data, int dialog_type) {
  (void)data;
  struct client* c = client_of(sms);
  if (!c) return;
  event("INTERACT_REQUEST %s dialog=%s", id_of(c), dialog_type == SmDialogError ? "errors" : "normal");
  c->wants_interact = 1;
  grant_next_interaction();
}

static void on_interact_done(SmsConn sms, SmPointer data, Bool cancel_shutdown) {
  (void)data;
  struct client* c = client_of(sms);
  if (!c) return;
  event("INTERACT_DONE %s cancel=%d", id_of(c), cancel_shutdown ? 1 : 0);
  if (cancel_shutdown && round_shutdown) round_cancelled = 1;
  if (interacting == c) interacting = NULL;
  grant_next_interaction();
}

static void on_save_yourself_request(SmsConn sms, SmPointer data, int save_type, Bool shutdown, int interact_style,
                                     Bool fast, Bool global) {
  (void)data;
  (void)save_type;
  (void)interact_style;
  (void)fast;
  struct client* c = client_of(sms);
  if (c) event("SAVE_YOURSELF_REQUEST %s shutdown=%d global=%d", id_of(c), shutdown ? 1 : 0, global ? 1 : 0);
}

static void on_phase2_request(SmsConn sms, SmPointer data) {
  (void)data;
  struct client* c = client_of(sms);
  if (!c) return;
  event("PHASE2_REQUEST %s", id_of(c));
  c->wants_phase2 = 1;
  check_round();
}

static void on_save_yourself_done(SmsConn sms, SmPointer data, Bool success) {
  (void)data;
  struct client* c = client_of(sms);
  if (!c) return;
  event("SAVE_YOURSELF_DONE %s success=%d", id_of(c), success ? 1 : 0);
  c->saving = c->wants_phase2 = 0;
  check_round();
}

static void on_close(SmsConn sms, SmPointer data, int count, char** reasons) {
  (void)data;
  SmFreeReasons(count, reasons);
  struct client* c = client_of(sms);
  if (c) client_gone(c, "CLOSE");
}

static void on_set_properties(SmsConn sms, SmPointer data, int count, SmProp** props) {
  (void)sms;
  (void)data;
  for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
  free(props);
}

static void on_delete_properties(SmsConn sms, SmPointer data, int count, char** names) {
  (void)sms;
  (void)data;
  for (int i = 0; i < count; ++i) free(names[i]);
  free(names);
}

static void on_get_properties(SmsConn sms, SmPointer data) {
  (void)data;
  SmsReturnProperties(sms, 0, NULL);
}

static Status on_new_client(SmsConn sms, SmPointer data, unsigned long* mask, SmsCallbacks* cb, char** failure) {
  (void)data;
  struct client* c = calloc(1, sizeof *c);
  if (!c || n_clients == MAX_CONNS) {
    free(c);
    *failure = strdup("too many clients");
    return 0;
  }
  c->sms = sms;
  c->ice = SmsGetIceConnection(sms);
  clients[n_clients++] = c;
  memset(cb, 0, sizeof *cb);
  cb->register_client.callback = on_register;
  cb->interact_request.callback = on_interact_request;
  cb->interact_done.callback = on_interact_done;
  cb->save_yourself_request.callback = on_save_yourself_request;
  cb->save_yourself_phase2_request.callback = on_phase2_request;
  cb->save_yourself_done.callback = on_save_yourself_done;
  cb->close_connection.callback = on_close;
  cb->set_properties.callback = on_set_properties;
  cb->delete_properties.callback = on_delete_properties;
  cb->get_properties.callback = on_get_properties;
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
          SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
          SmsGetPropertiesProcMask;
  return 1;
}

/* Only local sockets are listened on, and whoever reaches them is let in. */
static Bool let_in(char* host) {
  (void)host; /* libICE's to free */
  return True;
}

static void on_term(int sig) {
  (void)sig;
  terminated = 1;
}

/* libICE's default for a broken link ends the process. */
static void on_io_error(IceConn ice) { (void)ice; }

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

/* A client sends its byte order and its connection setup without waiting for
 * an answer, the setup at least 16 bytes after the 8 of the byte order. Once
 * both have arrived the link refuses the client's writes: the answer still
 * reaches it, and the protocol setup it writes next meets a dead socket. */
static void break_when_set_up(IceConn ice) {
  const int fd = IceConnectionNumber(ice);
  const double until = now() + 5;
  int queued = 0;
  /* The first bytes make the socket readable: wait in small steps. */
  while (ioctl(fd, FIONREAD, &queued) == 0 && queued < 8 + 16 && now() < until) poll(NULL, 0, 5);
  refuse_writes_of(ice);
  event("BROKEN -");
}

int main(int argc, char** argv) {
  double timeout = 120;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
      timeout = atof(argv[++i]);
    } else if (strcmp(argv[i], "--break-at-setup") == 0) {
      break_at_setup = 1;
    } else {
      fprintf(stderr, "usage: %s [--timeout SECONDS] [--break-at-setup]\n", argv[0]);
      return 64;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  /* No restart: the wait below returns at once to end the process. */
  struct sigaction term;
  memset(&term, 0, sizeof term);
  term.sa_handler = on_term;
  sigemptyset(&term.sa_mask);
  sigaction(SIGTERM, &term, NULL);
  IceSetIOErrorHandler(on_io_error);

  char error[256] = "";
  if (!SmsInitialize("Rivezu50 tests", "1", on_new_client, NULL, let_in, sizeof error, error)) {
    fprintf(stderr, "SmsInitialize: %s\n", error);
    return 1;
  }
  if (!IceListenForConnections(&n_listeners, &listeners, sizeof error, error)) {
    fprintf(stderr, "IceListenForConnections: %s\n", error);
    return 1;
  }
  /* The network listeners are stopped at once: nothing here may be reached
   * from beyond this machine. */
  IceListenObj local[MAX_LISTENERS];
  int n_local = 0;
  for (int i = 0; i < n_listeners; ++i) {
    char* where = IceGetListenConnectionString(listeners[i]);
    const int is_local = where && (strncmp(where, "local/", 6) == 0 || strncmp(where, "unix/", 5) == 0);
    free(where);
    if (is_local && n_local < MAX_LISTENERS) {
      IceSetHostBasedAuthProc(listeners[i], let_in);
      local[n_local++] = listeners[i];
    } else {
      shutdown(IceGetListenConnectionNumber(listeners[i]), SHUT_RDWR);
    }
  }
  if (n_local == 0) {
    fprintf(stderr, "no local listener\n");
    finish(1);
  }
  char* ids = IceComposeNetworkIdList(n_local, local);
  event("SESSION_MANAGER %s", ids);
  free(ids);

  const double deadline = now() + timeout;
  int stdin_open = 1;
  char line[256];
  size_t line_len = 0;
  for (;;) {
    if (terminated) {
      event("TERMINATED");
      finish(3);
    }
    const double left = deadline - now();
    if (left <= 0) {
      event("TIMEOUT");
      finish(2);
    }
    struct pollfd fds[1 + MAX_LISTENERS + MAX_CONNS];
    IceConn polled[MAX_CONNS];
    int n = 0;
    fds[n++] = (struct pollfd){.fd = stdin_open ? 0 : -1, .events = POLLIN};
    for (int i = 0; i < n_local; ++i)
      fds[n++] = (struct pollfd){.fd = IceGetListenConnectionNumber(local[i]), .events = POLLIN};
    const int n_polled = n_conns;
    for (int i = 0; i < n_polled; ++i) {
      polled[i] = conns[i];
      fds[n++] = (struct pollfd){.fd = IceConnectionNumber(conns[i]), .events = POLLIN};
    }
    const int ready = poll(fds, n, (int)(left * 1000) + 1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      perror("poll");
      finish(1);
    }
    if (fds[0].revents) {
      char buf[256];
      const ssize_t got = read(0, buf, sizeof buf);
      if (got <= 0) {
        event("STDIN_CLOSED");
        finish(0);
      }
      for (ssize_t i = 0; i < got; ++i) {
        if (buf[i] == '\n') {
          line[line_len] = '\0';
          line_len = 0;
          run_command(line);
        } else if (line_len + 1 < sizeof line) {
          line[line_len++] = buf[i];
        }
      }
    }
    for (int i = 0; i < n_local; ++i) {
      if (!fds[1 + i].revents) continue;
      IceAcceptStatus status;
      IceConn ice = IceAcceptConnection(local[i], &status);
      if (!ice) continue;
      if (n_conns == MAX_CONNS) {
        IceCloseConnection(ice);
        continue;
      }
      conns[n_conns++] = ice;
      if (break_at_setup) break_when_set_up(ice);
    }
    for (int i = 0; i < n_polled; ++i) {
      if (!fds[1 + n_local + i].revents) continue;
      IceConn ice = polled[i];
      int known = 0;
      for (int j = 0; j < n_conns; ++j) known |= conns[j] == ice;
      if (!known) continue; /* closed while an earlier one was handled */
      const IceProcessMessagesStatus st = IceProcessMessages(ice, NULL, NULL);
      if (st == IceProcessMessagesConnectionClosed) {
        /* Closed in a callback: forgotten there. */
        for (int j = 0; j < n_conns; ++j)
          if (conns[j] == ice) conns[j] = conns[--n_conns];
        continue;
      }
      const IceConnectStatus cs = IceConnectionStatus(ice);
      if (st == IceProcessMessagesIOError || cs == IceConnectRejected || cs == IceConnectIOError) {
        struct client* c = NULL;
        for (int j = 0; j < n_clients; ++j)
          if (clients[j]->ice == ice) c = clients[j];
        if (c)
          client_gone(c, "LOST");
        else
          forget_conn(ice);
      }
    }
  }
}
