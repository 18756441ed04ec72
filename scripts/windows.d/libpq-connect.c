/* libpq-connect CONNINFO: connects with libpq as the connection string says (the password from
 * PGPASSWORD, never from the command line), prints what the client and the server say of the
 * session's TLS, and exits 0; exits 1 with libpq's message when the connection or the query
 * fails. The postgres step of scripts/windows compiles it with mingw and runs it under Wine. */
#include <libpq-fe.h>
#include <stdio.h>

static const char *attribute(PGconn *connection, const char *name)
{
    const char *value = PQsslAttribute(connection, name);
    return value ? value : "-";
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: libpq-connect CONNINFO\n");
        return 2;
    }
    PGconn *connection = PQconnectdb(argv[1]);
    if (PQstatus(connection) != CONNECTION_OK) {
        printf("connection failed: %s", PQerrorMessage(connection));
        PQfinish(connection);
        return 1;
    }
    printf("client: libpq %d, TLS %s, %s %s %s\n", PQlibVersion(),
           PQsslInUse(connection) ? "in use" : "not in use", attribute(connection, "library"),
           attribute(connection, "protocol"), attribute(connection, "cipher"));
    PGresult *result = PQexec(connection,
                              "SELECT current_user, version(), ssl, s.version, cipher"
                              " FROM pg_stat_ssl s WHERE pid = pg_backend_pid()");
    int fine = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1;
    if (fine)
        printf("server: user %s, TLS %s, %s %s; %s\n", PQgetvalue(result, 0, 0),
               PQgetvalue(result, 0, 2)[0] == 't' ? "in use" : "not in use",
               PQgetvalue(result, 0, 3), PQgetvalue(result, 0, 4), PQgetvalue(result, 0, 1));
    else
        printf("query failed: %s", PQerrorMessage(connection));
    PQclear(result);
    PQfinish(connection);
    return fine ? 0 : 1;
}
