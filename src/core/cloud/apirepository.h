#pragma once

#include "apiresponse.h"
#include "client.h"

#include "model/membermodel.h"

#include <QList>
#include <QObject>
#include <QString>

namespace zelu::cloud
{

// The back-office calls of the API layer outside the master-data pull and the uploads. Holds no
// state: every call builds its own Client, so the environment and credentials of that moment
// apply. Each call answers once through `done`, on `context`, and not at all once `context` is
// gone. Failures carry the codes of cloud::errors.
class ApiRepository
{
public:
    // GET "/profileshop": `data` is the current shop, an object with its "guidfixed".
    void getProfileShop(QObject *context, Done<ApiResponse> done) const;
    // GET "/restaurant/settings": `data` is a list of {"code", "body" (JSON text)}.
    void getProfileSetting(QObject *context, Done<ApiResponse> done) const;
    // GET "/organization/branch": `data` is the list of branches.
    void getProfileSBranch(QObject *context, Done<ApiResponse> done) const;
    // GET "/pos/setting/code/<DEVICE ID>": the device id goes in upper case.
    void getPosSetting(const QString &deviceId, QObject *context, Done<ApiResponse> done) const;
    // GET "/shop/employee/list": `data` is the list of employees.
    void getEmployeeList(QObject *context, Done<ApiResponse> done) const;
    // POST "/employee/password": true once the back office took it.
    void userChangePassword(const QString &code, const QString &password, QObject *context,
                            Done<bool> done) const;
    // GET "/debtaccount/debtor/list?q=&offset=0&limit=50&lang=th". A text of blanks only asks
    // nothing and yields an empty list.
    void findMemberByTelName(const QString &text, QObject *context, Done<QList<MemberModel>> done) const;
    // GET "/transaction/sale-invoice/last-pos-docno?posid=<POS code>&maxdocno=<bound>": `data` is
    // the highest bill number of this terminal not above the bound.
    void serverGetLastDocNumber(const QString &maxDocNo, QObject *context, Done<ApiResponse> done) const;
    // POST "/pos/temp?branch-code=<code>" with ready JSON text: the reply's "success".
    void radisPost(const QString &branchCode, const QByteArray &jsonText, QObject *context,
                   Done<bool> done) const;

private:
    void getEnvelope(const ApiPath &path, QObject *context, Done<ApiResponse> done) const;
};

// The background sign-in of the bill upload and its shop selection.
class UserRepository
{
public:
    // POST "/login" with an empty user name and password. The envelope's `success` is the reply's
    // "success" and its `data` the whole reply (whose top-level "token" the caller stores).
    void authenUser(QObject *context, Done<ApiResponse> done) const;
    // POST "/select-shop" {"shopid": ...}.
    void selectShop(const QString &shopId, QObject *context, Done<ApiResponse> done) const;
};

} // namespace zelu::cloud
