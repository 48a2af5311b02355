// Set on every new document, so that the user's click on the page's query control reaches the dialog: the clicked element's markup, posted to it.
window.addEventListener("click",function(e) {         var clickedElement = e.target;         window.chrome.webview.postMessage(clickedElement.outerHTML);       }, false);
