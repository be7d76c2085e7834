// SPDX-License-Identifier: GPL-3.0-or-later

// A small X session manager (XSMP) for the end-to-end logout tests, driven
// line by line: it writes what its clients do to standard output and takes
// commands on standard input.
//
//   scripted_session_manager AUTHFILE [--hold-interact]
//
// It listens on the local transport only and writes the MIT-MAGIC-COOKIE-1
// entries of its addresses to AUTHFILE (a fresh file, for ICEAUTHORITY);
// other clients are refused. Its first line is "SESSION_MANAGER=<addresses>".
// Then, one a line:
//   registered                     a client registered
//   interact-request               a client asks for its turn to ask the user;
//                                  the turn is given at once (SmsInteract),
//                                  unless --hold-interact
//   interact-done cancel=0|1       ... and is done with it
//   save-yourself-done success=0|1
//   property NAME=VALUE            a property the client set (a CARD8 value as
//                                  a number, the strings of a list joined by
//                                  spaces)
//   closed                         the client closed its connection
//   lost                           the client's connection broke
// Commands: "save" (a shutdown save, interact style "any", not fast), "die",
// "cancel" (the shutdown is cancelled), "quit".

#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Keeps xtrans from listening on TCP: the tests need the local socket only.
extern "C" int _IceTransNoListen(const char* protocol);

namespace {

bool holdInteract = false;
std::vector<IceConn> connections;
std::vector<SmsConn> clients;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void ForgetClient(SmsConn client) {
    for (auto it = clients.begin(); it != clients.end(); ++it)
        if (*it == client) {
            clients.erase(it);
            return;
        }
}

void ForgetConnection(IceConn connection) {
    for (auto it = connections.begin(); it != connections.end(); ++it)
        if (*it == connection) {
            connections.erase(it);
            return;
        }
}

bool Known(IceConn connection) {
    for (IceConn c : connections)
        if (c == connection) return true;
    return false;
}

Status RegisterClient(SmsConn client, SmPointer, char* previousId) {
    char* id = previousId ? previousId : SmsGenerateClientID(client);
    const Status status = SmsRegisterClientReply(client, id);
    if (id != previousId) std::free(id);
    if (previousId) std::free(previousId);
    clients.push_back(client);
    Say("registered");
    return status;
}

void InteractRequest(SmsConn client, SmPointer, int) {
    Say("interact-request");
    if (!holdInteract) SmsInteract(client);
}

void InteractDone(SmsConn, SmPointer, Bool cancelShutdown) {
    Say(std::string("interact-done cancel=") + (cancelShutdown ? "1" : "0"));
}

void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void SaveYourselfPhase2Request(SmsConn client, SmPointer) {
    SmsSaveYourselfPhase2(client);
}

void SaveYourselfDone(SmsConn, SmPointer, Bool success) {
    Say(std::string("save-yourself-done success=") + (success ? "1" : "0"));
}

void CloseConnection(SmsConn client, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    Say("closed");
    IceConn ice = SmsGetIceConnection(client);
    ForgetClient(client);
    SmsCleanUp(client);
    ForgetConnection(ice);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i) {
        const SmProp* p = props[i];
        std::string value;
        if (std::strcmp(p->type, SmCARD8) == 0 && p->num_vals > 0 && p->vals[0].length > 0)
            value = std::to_string(*static_cast<unsigned char*>(p->vals[0].value));
        else
            for (int v = 0; v < p->num_vals; ++v) {
                if (v > 0) value += ' ';
                value.append(static_cast<const char*>(p->vals[v].value), size_t(p->vals[v].length));
            }
        Say(std::string("property ") + p->name + "=" + value);
        SmFreeProperty(props[i]);
    }
    std::free(props);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void GetProperties(SmsConn client, SmPointer) {
    SmsReturnProperties(client, 0, nullptr);
}

Status NewClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**) {
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    cb->register_client.callback = RegisterClient;
    cb->interact_request.callback = InteractRequest;
    cb->interact_done.callback = InteractDone;
    cb->save_yourself_request.callback = SaveYourselfRequest;
    cb->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    cb->save_yourself_done.callback = SaveYourselfDone;
    cb->close_connection.callback = CloseConnection;
    cb->set_properties.callback = SetProperties;
    cb->delete_properties.callback = DeleteProperties;
    cb->get_properties.callback = GetProperties;
    return 1;
}

Bool RefuseHost(char*) {
    return False;
}

// A client that goes away must not end the manager.
void KeepGoing(IceConn) {}

// Writes a cookie for ICE and XSMP on every address to `path` and gives the
// same cookies to the library.
bool SetUpAuthentication(const char* path, int count, IceListenObj* listeners) {
    const mode_t old = umask(077);
    std::FILE* file = std::fopen(path, "wb");
    umask(old);
    if (!file) return false;
    static std::vector<IceAuthDataEntry> entries;
    static const char* protocols[] = {"ICE", "XSMP"};
    static char authName[] = "MIT-MAGIC-COOKIE-1";
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        char* address = IceGetListenConnectionString(listeners[i]);
        for (const char* protocol : protocols) {
            char* cookie = IceGenerateMagicCookie(16);
            IceAuthFileEntry entry{};
            entry.protocol_name = const_cast<char*>(protocol);
            entry.protocol_data_length = 0;
            entry.protocol_data = const_cast<char*>("");
            entry.network_id = address;
            entry.auth_name = authName;
            entry.auth_data_length = 16;
            entry.auth_data = cookie;
            ok = IceWriteAuthFileEntry(file, &entry) && ok;
            entries.push_back({const_cast<char*>(protocol), address, authName, 16, cookie});
        }
        IceSetHostBasedAuthProc(listeners[i], RefuseHost);
    }
    ok = std::fclose(file) == 0 && ok;
    IceSetPaAuthData(int(entries.size()), entries.data());
    return ok;
}

bool Command(const std::string& line) {
    for (SmsConn client : clients) {
        if (line == "save")
            SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
        else if (line == "die")
            SmsDie(client);
        else if (line == "cancel")
            SmsShutdownCancelled(client);
    }
    return line != "quit";
}

} // namespace

int main(int argc, char** argv) {
    const char* authFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hold-interact") == 0)
            holdInteract = true;
        else
            authFile = argv[i];
    }
    if (!authFile) {
        std::fprintf(stderr, "usage: scripted_session_manager AUTHFILE [--hold-interact]\n");
        return 2;
    }
    IceSetIOErrorHandler(KeepGoing);
    char error[256] = "";
    if (!SmsInitialize("RadUzuziTest", "1.0", NewClient, nullptr, RefuseHost, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    _IceTransNoListen("tcp");
    _IceTransNoListen("unix");
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    if (!SetUpAuthentication(authFile, count, listeners)) {
        std::fprintf(stderr, "cannot write %s\n", authFile);
        return 1;
    }
    char* addresses = IceComposeNetworkIdList(count, listeners);
    Say(std::string("SESSION_MANAGER=") + addresses);
    std::free(addresses);

    std::string input;
    bool running = true;
    while (running) {
        std::vector<pollfd> fds;
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        // The connections of this turn, in the order of their entries; one
        // accepted or closed meanwhile waits for the next turn.
        const std::vector<IceConn> polled = connections;
        for (IceConn c : polled)
            fds.push_back({IceConnectionNumber(c), POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) continue;

        if (fds[0].revents) {
            char buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) break;
            input.append(buffer, size_t(n));
            for (size_t end; running && (end = input.find('\n')) != std::string::npos;) {
                running = Command(input.substr(0, end));
                input.erase(0, end + 1);
            }
        }
        for (int i = 0; i < count; ++i) {
            if (!fds[size_t(1 + i)].revents) continue;
            IceAcceptStatus status;
            if (IceConn c = IceAcceptConnection(listeners[i], &status)) connections.push_back(c);
        }
        for (size_t i = 0; i < polled.size(); ++i) {
            IceConn c = polled[i];
            if (!fds[size_t(1 + count) + i].revents || !Known(c)) continue;
            const IceProcessMessagesStatus status = IceProcessMessages(c, nullptr, nullptr);
            if (status == IceProcessMessagesIOError) {
                for (SmsConn client : std::vector<SmsConn>(clients))
                    if (SmsGetIceConnection(client) == c) {
                        ForgetClient(client);
                        SmsCleanUp(client);
                        Say("lost");
                    }
                ForgetConnection(c);
                IceSetShutdownNegotiation(c, False);
                IceCloseConnection(c);
            } else if (status == IceProcessMessagesConnectionClosed) {
                ForgetConnection(c);
            }
        }
    }
    IceFreeListenObjs(count, listeners);
    return 0;
}
