#pragma once

#include "authorization/authorizationrequest.h"
#include "formquery.h"

// What every callback of a parsed request keeps, however the request was made:
// `callback` read back from its text must be a URL that leads to the request's
// redirect URI and carries the request's state as the last "state" of its
// query. Ends the run otherwise; returns the query as the application reads it.
QueryPairs checkCallback(const AuthorizationRequest &request, const QUrl &callback);
