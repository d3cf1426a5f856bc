// The back office asks the platform for the signed-in user and shop as it boots, as the chat
// page does, so the responses can also be captured in the back-office view.
(function () {
    'use strict';
    var userInfo = new XMLHttpRequest();
    userInfo.open('POST', '/janus/api/new/userinfo');
    userInfo.setRequestHeader('Content-Type', 'application/json');
    userInfo.send('{}');
    fetch('/earth/api/mallInfo/commonMallInfo', { method: 'POST', body: '{}' })
        .then(function (r) { return r.text(); }).catch(function () { });
})();
