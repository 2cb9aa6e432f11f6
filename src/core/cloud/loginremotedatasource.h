#pragma once

#include "client.h"
#include "request.h"

#include "common/usercacheservice.h"

#include <memory>

namespace zelu::cloud
{

// The cloud user's profile, read through the long-lived Request.
class LoginRemoteDataSource
{
public:
    explicit LoginRemoteDataSource(std::shared_ptr<Request> request);

    // GET "/profile": the user in the reply's "data". Every failure is the ConnectionFailure
    // "Exception Occurred in LoginRemoteDataSource".
    void profile(QObject *context, Done<User> done) const;

private:
    std::shared_ptr<Request> m_request;
};

// The sign-in feature's repository; the enrolment asks it for the profile.
class LoginUserRepository
{
public:
    virtual ~LoginUserRepository() = default;
    virtual void profile(QObject *context, Done<User> done) const = 0;
};

// Forwards to the LoginRemoteDataSource that the service locator makes at each call.
class LoginUserRepositoryImpl : public LoginUserRepository
{
public:
    void profile(QObject *context, Done<User> done) const override;
};

} // namespace zelu::cloud
