// The program is embedded in vornlens.js as a data: address, so that the page is one set of plain
// files that also opens from disk. The loader would first fetch() that address, which the page's
// policy (connect-src 'none') refuses with a console error, and only then decode it itself; it is
// decoded straight away instead. Runs inside the module, where the loader's names are in scope.
Module['instantiateWasm'] = function (imports, receiveInstance) {
  WebAssembly.instantiate(getBinary(wasmBinaryFile), imports)
    .then(function (result) { receiveInstance(result.instance, result.module); },
          function (reason) { abort('the program could not be compiled: ' + reason); });
  return {};  // the exports come later, through receiveInstance
};
