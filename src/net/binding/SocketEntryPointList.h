// The thirty-two entry points of the socket library, each written once as
//   CORVEX_SOCKET_ENTRY(name, result, (parameters), (arguments))
// where the arguments name the parameters in order, ready to pass them on. Every list of the
// entry points is generated from here: the names the binding asks for, the pointer types,
// the binding's slots, the forwarders, and the provider's functions and name table. The
// includer defines CORVEX_SOCKET_ENTRY, includes this file and undefines the macro again;
// the types named below come from SocketBinding.h. No include guard: it is read once for
// each of those lists.

#ifndef CORVEX_SOCKET_ENTRY
#error "define CORVEX_SOCKET_ENTRY(name, result, parameters, arguments) before including"
#endif

// Start-up, clean-up and the calling thread's last error.
CORVEX_SOCKET_ENTRY(WSAStartup, int, (std::uint16_t version, WSAData* data), (version, data))
CORVEX_SOCKET_ENTRY(WSACleanup, int, (), ())
CORVEX_SOCKET_ENTRY(WSASetLastError, void, (int error), (error))
CORVEX_SOCKET_ENTRY(WSAGetLastError, int, (), ())

// Asynchronous selection and host lookups, reported as messages to a window.
CORVEX_SOCKET_ENTRY(WSAAsyncSelect, int,
                    (TSocket s, TWindow window, std::uint32_t msg, long events),
                    (s, window, msg, events))
CORVEX_SOCKET_ENTRY(WSAAsyncGetHostByName, TLookupHandle,
                    (TWindow window, std::uint32_t msg, const char* name, char* buf, int buflen),
                    (window, msg, name, buf, buflen))
CORVEX_SOCKET_ENTRY(WSAAsyncGetHostByAddr, TLookupHandle,
                    (TWindow window, std::uint32_t msg, const char* addr, int len, int type,
                     char* buf, int buflen),
                    (window, msg, addr, len, type, buf, buflen))
CORVEX_SOCKET_ENTRY(WSACancelAsyncRequest, int, (TLookupHandle request), (request))

// Blocking database lookups.
CORVEX_SOCKET_ENTRY(gethostbyname, HostEnt*, (const char* name), (name))
CORVEX_SOCKET_ENTRY(getservbyname, ServEnt*, (const char* name, const char* proto), (name, proto))
CORVEX_SOCKET_ENTRY(getprotobyname, ProtoEnt*, (const char* name), (name))

// A socket's life: creating, connecting, options, names of both ends, closing.
CORVEX_SOCKET_ENTRY(socket, TSocket, (int af, int type, int protocol), (af, type, protocol))
CORVEX_SOCKET_ENTRY(bind, int, (TSocket s, const SockAddr* name, int namelen), (s, name, namelen))
CORVEX_SOCKET_ENTRY(listen, int, (TSocket s, int backlog), (s, backlog))
CORVEX_SOCKET_ENTRY(accept, TSocket, (TSocket s, SockAddr* addr, int* addrlen), (s, addr, addrlen))
CORVEX_SOCKET_ENTRY(connect, int, (TSocket s, const SockAddr* name, int namelen),
                    (s, name, namelen))
CORVEX_SOCKET_ENTRY(shutdown, int, (TSocket s, int how), (s, how))
CORVEX_SOCKET_ENTRY(closesocket, int, (TSocket s), (s))
CORVEX_SOCKET_ENTRY(setsockopt, int,
                    (TSocket s, int level, int optname, const char* optval, int optlen),
                    (s, level, optname, optval, optlen))
CORVEX_SOCKET_ENTRY(ioctlsocket, int, (TSocket s, long cmd, std::uint32_t* argp), (s, cmd, argp))
CORVEX_SOCKET_ENTRY(getsockname, int, (TSocket s, SockAddr* name, int* namelen), (s, name, namelen))
CORVEX_SOCKET_ENTRY(getpeername, int, (TSocket s, SockAddr* name, int* namelen), (s, name, namelen))

// Transfers.
CORVEX_SOCKET_ENTRY(send, int, (TSocket s, const char* buf, int len, int flags),
                    (s, buf, len, flags))
CORVEX_SOCKET_ENTRY(recv, int, (TSocket s, char* buf, int len, int flags), (s, buf, len, flags))
CORVEX_SOCKET_ENTRY(sendto, int,
                    (TSocket s, const char* buf, int len, int flags, const SockAddr* to, int tolen),
                    (s, buf, len, flags, to, tolen))
CORVEX_SOCKET_ENTRY(recvfrom, int,
                    (TSocket s, char* buf, int len, int flags, SockAddr* from, int* fromlen),
                    (s, buf, len, flags, from, fromlen))

// Byte order and address texts: dotted IPv4 ones, and either family's (inet_pton gives 1
// for an address, 0 for a text that is not one; inet_ntop gives dst or null).
CORVEX_SOCKET_ENTRY(htons, std::uint16_t, (std::uint16_t v), (v))
CORVEX_SOCKET_ENTRY(ntohs, std::uint16_t, (std::uint16_t v), (v))
CORVEX_SOCKET_ENTRY(inet_addr, std::uint32_t, (const char* cp), (cp))
CORVEX_SOCKET_ENTRY(inet_ntoa, char*, (InAddr in), (in))
CORVEX_SOCKET_ENTRY(inet_pton, int, (int af, const char* src, void* dst), (af, src, dst))
CORVEX_SOCKET_ENTRY(inet_ntop, const char*, (int af, const void* src, char* dst, int size),
                    (af, src, dst, size))
