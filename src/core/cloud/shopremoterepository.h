#pragma once

#include "client.h"
#include "request.h"
#include "shoprecords.h"

#include <QList>

#include <memory>

namespace zelu::cloud
{

// The shop calls of the shop feature, read through the long-lived Request. Every answer is a
// value or a ConnectionFailure, never both.
class ShopRemoteRepository
{
public:
    virtual ~ShopRemoteRepository() = default;
    // GET "/list-shop": the shops open to the user, in reply order.
    virtual void listMyShop(QObject *context, Done<QList<ShopUser>> done) const = 0;
    // POST "/select-shop" {"shopid": ...}: true once the back office said "success": true.
    virtual void selectShop(const QString &shopId, QObject *context, Done<bool> done) const = 0;
    // GET "/profileshop", then the shop of its "data" "guidfixed".
    virtual void getSelectedShop(QObject *context, Done<Shop> done) const = 0;
    // GET "/shop/<id>".
    virtual void getShopById(const QString &shopId, QObject *context, Done<Shop> done) const = 0;
};

class ShopRemoteRepositoryImpl : public ShopRemoteRepository
{
public:
    explicit ShopRemoteRepositoryImpl(std::shared_ptr<Request> request);

    void listMyShop(QObject *context, Done<QList<ShopUser>> done) const override;
    void selectShop(const QString &shopId, QObject *context, Done<bool> done) const override;
    void getSelectedShop(QObject *context, Done<Shop> done) const override;
    void getShopById(const QString &shopId, QObject *context, Done<Shop> done) const override;

private:
    std::shared_ptr<Request> m_request;
};

// The shop feature's repository: forwards to the ShopRemoteRepository that the service locator
// makes at each call.
class ShopAuthenticationRepository
{
public:
    virtual ~ShopAuthenticationRepository() = default;
    virtual void listMyShop(QObject *context, Done<QList<ShopUser>> done) const = 0;
    virtual void selectShop(const QString &shopId, QObject *context, Done<bool> done) const = 0;
    virtual void getSelectedShop(QObject *context, Done<Shop> done) const = 0;
};

class ShopRepositoryData : public ShopAuthenticationRepository
{
public:
    void listMyShop(QObject *context, Done<QList<ShopUser>> done) const override;
    void selectShop(const QString &shopId, QObject *context, Done<bool> done) const override;
    void getSelectedShop(QObject *context, Done<Shop> done) const override;
};

} // namespace zelu::cloud
