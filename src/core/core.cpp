// Document reading and writing, interchange and output.
