(function () {
  let elem = document.querySelector('div[data-random="USERUID-0-unTimeout"]');
  if (elem === null || !elem.classList.contains('active')) {
    return false;
  }
  if (document.querySelectorAll('div[data-random].active').length !== 1) {
    return false;
  }
  let header = document.querySelector('.chat-header');
  if (header === null) {
    return true;
  }
  let name = elem.querySelector('.nickname-span');
  let shown = name === null ? '' : name.textContent.trim();
  return shown !== '' && header.textContent.includes(shown);
})()