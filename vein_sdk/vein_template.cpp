// placeholder: replaced by the template record
