#pragma once

// What the sign-in tests share: the cloud fixture (settings, preferences and the stand-in back
// office), the stand-in online-ordering service, the service locator filled as start-up fills
// it, and the local store of the sample shop.

#include "cloudtestfixture.h"
#include "onlineorder/onlineorderstandin.h"

#include "cloud/loginremotedatasource.h"
#include "cloud/onlineorderapi.h"
#include "cloud/request.h"
#include "cloud/shopremoterepository.h"
#include "common/servicelocator.h"
#include "common/usercacheservice.h"
#include "session/usecases.h"
#include "store/entities/terminalmodel.h"
#include "store/storeopen.h"

namespace zelu::testing
{

class SessionFixture
{
public:
    bool start()
    {
        if (!cloud.start() || !onlineOrder.listen().ok())
            return false;
        qputenv(cloud::onlineorder::kUrlOverrideEnv, onlineOrder.baseUrl().toUtf8());
        fillLocator();
        return true;
    }

    void fillLocator()
    {
        ServiceLocator &l = serviceLocator();
        l.reset();
        auto prefs = appState().preferences;
        (void)l.registerFactory<zelu::cloud::LoginRemoteDataSource>(
            [] { return std::make_shared<zelu::cloud::LoginRemoteDataSource>(serviceLocator().get<zelu::cloud::Request>()); });
        (void)l.registerFactory<zelu::cloud::LoginUserRepository>(
            [] { return std::make_shared<zelu::cloud::LoginUserRepositoryImpl>(); });
        (void)l.registerFactory<session::LoginUserUseCase>([] { return std::make_shared<session::LoginUserUseCase>(); });
        (void)l.registerFactory<session::CheckUserLoginStatus>(
            [] { return std::make_shared<session::CheckUserLoginStatusImpl>(); });
        (void)l.registerFactory<zelu::cloud::ShopRemoteRepository>(
            [] { return std::make_shared<zelu::cloud::ShopRemoteRepositoryImpl>(serviceLocator().get<zelu::cloud::Request>()); });
        (void)l.registerFactory<zelu::cloud::ShopAuthenticationRepository>(
            [] { return std::make_shared<zelu::cloud::ShopRepositoryData>(); });
        (void)l.registerSingleton<UserCacheService>(std::make_shared<UserCacheService>(prefs));
        auto request = std::make_shared<zelu::cloud::Request>();
        request->updateDioInterceptors();
        (void)l.registerSingleton<zelu::cloud::Request>(request);
    }

    // Opens the store of a shop of the test's own (the store of a process opens once).
    bool openStore(const QString &shopId = QStringLiteral("2YbSnKuaBaanSuan0001"))
    {
        appState().shopId = shopId;
        return objectBoxInit(terminalModel()).ok();
    }

    CloudFixture cloud;
    standin::OnlineOrderStandIn onlineOrder;
};

} // namespace zelu::testing
